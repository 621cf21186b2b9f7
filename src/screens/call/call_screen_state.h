#pragma once

// The call screen's state: what the screen shows of the call service, worked out from it
// whenever the service changes, and the buttons' actions. The screen holds no call state of
// its own; leaving it leaves the call running in the service.

#include "screens/call/call_transcript_model.h"
#include "screens/screen_state.h"
#include "services/call/call_service.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

namespace vovedi {

class CallScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(
            vovedi::CallService *callService READ callService WRITE setCallService NOTIFY callServiceChanged)
    // The start view while idle, the in-call view otherwise.
    Q_PROPERTY(bool showsStartView READ showsStartView NOTIFY viewChanged)
    Q_PROPERTY(QString callState READ callState NOTIFY viewChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY viewChanged)
    // The theme's colour for the status: "attention" while connecting, "info" before the
    // microphone opens, "success" while listening, "primary" while speaking, else "neutral".
    Q_PROPERTY(QString statusTone READ statusTone NOTIFY viewChanged)
    Q_PROPERTY(bool avatarAnimated READ avatarAnimated NOTIFY viewChanged)
    Q_PROPERTY(QString durationText READ durationText NOTIFY viewChanged)
    Q_PROPERTY(QString liveText READ liveText NOTIFY viewChanged)
    // One row per utterance, roles "content" and "isUser"; rows are appended as the call goes
    // on, so the list keeps its place.
    Q_PROPERTY(QAbstractListModel *transcript READ transcript CONSTANT)
    Q_PROPERTY(bool canSend READ canSend NOTIFY viewChanged)
    Q_PROPERTY(bool canInterrupt READ canInterrupt NOTIFY viewChanged)
    Q_PROPERTY(bool showsClearHistory READ showsClearHistory NOTIFY viewChanged)
    // The five newest calls, one map each: "title" (the date), "subtitle" ("2m 5s • 9 messages").
    Q_PROPERTY(QVariantList recentCalls READ recentCalls NOTIFY viewChanged)
    // The companion's newest utterance answered a crisis: the way to help stands out.
    Q_PROPERTY(bool lastReplyWasCrisis READ lastReplyWasCrisis NOTIFY viewChanged)
public:
    static constexpr int kRecentCallsShown = 5;

    explicit CallScreenState(QObject *parent = nullptr);

    [[nodiscard]] CallService *callService() const { return m_service; }
    void setCallService(CallService *service);

    [[nodiscard]] bool showsStartView() const;
    [[nodiscard]] QString callState() const;
    [[nodiscard]] QString statusText() const;
    [[nodiscard]] QString statusTone() const;
    [[nodiscard]] bool avatarAnimated() const;
    [[nodiscard]] QString durationText() const;
    [[nodiscard]] QString liveText() const;
    [[nodiscard]] QAbstractListModel *transcript() { return &m_transcript; }
    [[nodiscard]] bool canSend() const;
    [[nodiscard]] bool canInterrupt() const;
    [[nodiscard]] bool showsClearHistory() const;
    [[nodiscard]] QVariantList recentCalls() const;
    [[nodiscard]] bool lastReplyWasCrisis() const;

    // "mm:ss", each part at least two digits: 0 gives 00:00, 6000 gives 100:00.
    Q_INVOKABLE static QString formatDuration(int seconds);

    // Started, never awaited: the screen follows the service's notifications.
    Q_INVOKABLE void startCall();
    Q_INVOKABLE void sendCurrentTranscript();
    Q_INVOKABLE void interrupt();
    Q_INVOKABLE void endCall();
    Q_INVOKABLE void clearCallHistory();

Q_SIGNALS:
    void callServiceChanged();

private:
    [[nodiscard]] CallState state() const;

    QPointer<CallService> m_service;
    CallTranscriptModel m_transcript;
};

} // namespace vovedi

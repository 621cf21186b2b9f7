#pragma once

// What the voice recording screen needs of the computer, handed to the screen's state from
// QML: the permission service, where recordings go, a recorder and a player of its own, and
// the voice call once it exists (the two never share the microphone). The call is handed
// over when it is built, so the voice tab never builds it (and its recogniser) itself.

#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/permission_service.h"
#include "services/call/call_service.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQmlIntegration>

#include <functional>
#include <memory>

namespace vovedi {

class MemoDevices : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
public:
    using RecorderFactory = std::function<std::unique_ptr<AudioRecorder>()>;
    using PlayerFactory = std::function<std::unique_ptr<AudioPlayer>()>;

    MemoDevices(PermissionService &permissions, QString recordingsDir, RecorderFactory makeRecorder,
            PlayerFactory makePlayer, QObject *parent = nullptr)
        : QObject(parent),
          m_permissions(permissions),
          m_recordingsDir(std::move(recordingsDir)),
          m_makeRecorder(std::move(makeRecorder)),
          m_makePlayer(std::move(makePlayer))
    {
    }

    [[nodiscard]] PermissionService &permissions() const { return m_permissions; }
    [[nodiscard]] const QString &recordingsDir() const { return m_recordingsDir; }
    [[nodiscard]] std::unique_ptr<AudioRecorder> makeRecorder() const { return m_makeRecorder(); }
    [[nodiscard]] std::unique_ptr<AudioPlayer> makePlayer() const { return m_makePlayer(); }
    // Null until the call service is built.
    [[nodiscard]] CallService *call() const { return m_call; }
    void setCall(CallService *call)
    {
        if (m_call == call)
            return;
        m_call = call;
        Q_EMIT callChanged();
    }

Q_SIGNALS:
    void callChanged();

private:
    PermissionService &m_permissions;
    QString m_recordingsDir;
    RecorderFactory m_makeRecorder;
    PlayerFactory m_makePlayer;
    QPointer<CallService> m_call;
};

} // namespace vovedi

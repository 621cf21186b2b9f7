#pragma once

// Text-to-speech on QtTextToSpeech with the "flite" engine, asked for by name: the speech
// dispatcher engine, when installed without its daemon, would otherwise become the default
// and fail. Without a usable engine every speak() answers 0 and logs why.

#include "core/wait_list.h"
#include "platform/text_to_speech.h"

#include <QObject>
#include <QTextToSpeech>

#include <optional>

namespace vovedi {

class DesktopTextToSpeech final : public QObject, public TextToSpeech {
    Q_OBJECT
public:
    static constexpr auto kEngineName = "flite";

    explicit DesktopTextToSpeech(
            QString engineName = QString::fromLatin1(kEngineName), QObject *parent = nullptr);
    ~DesktopTextToSpeech() override;

    // The mapping onto Qt's ranges, where 0 is the engine's normal rate and pitch.
    [[nodiscard]] static double toQtRate(double rate);
    [[nodiscard]] static double toQtPitch(double pitch);
    [[nodiscard]] static double toQtVolume(double volume);

    [[nodiscard]] bool isAvailable() const { return m_engine != nullptr; }

    void setLanguage(const QString &language) override;
    void setSpeechRate(double rate) override;
    void setVolume(double volume) override;
    void setPitch(double pitch) override;
    void setCompletionHandler(std::function<void()> handler) override { m_onCompletion = std::move(handler); }
    void setErrorHandler(std::function<void(const QString &)> handler) override
    {
        m_onError = std::move(handler);
    }

    QCoro::Task<int> speak(QString text) override;
    QCoro::Task<void> stop() override;

private:
    void onStateChanged(QTextToSpeech::State state);
    // Ends wait number `wait` after `timeout` even when the engine says nothing.
    void startDeadline(quint64 wait, std::chrono::milliseconds timeout);

    QTextToSpeech *m_engine = nullptr;
    QTextToSpeech::State m_previousState = QTextToSpeech::Ready;
    std::function<void()> m_onCompletion;
    std::function<void(const QString &)> m_onError;
    // The answer to the speak() in progress: set by the first state change after say().
    std::optional<int> m_speakAnswer;
    quint64 m_waitSerial = 0;
    quint64 m_expiredWait = 0;
    bool m_stopRequested = false;
    bool m_closing = false;
    WaitList m_stateWaiters;
};

} // namespace vovedi

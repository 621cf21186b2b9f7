#pragma once

// Text-to-speech on QtTextToSpeech with the "flite" engine, asked for by name: the speech
// dispatcher engine, when installed without its daemon, would otherwise become the default
// and fail. Without a usable engine every speak() answers 0 and logs why.
//
// Every instance keeps its own language, rate, volume and pitch, but all of them speak through
// one engine that lives as long as the application: each QTextToSpeech synthesises on a thread
// of its own, libflite crashes when two of them synthesise at once, and Qt 6.4's flite engine
// crashes when it is destroyed in mid-sentence. An utterance belongs to the instance that
// started it; a later one from any instance replaces it, and only its owner can stop it.

#include "core/wait_list.h"
#include "platform/text_to_speech.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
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

    [[nodiscard]] bool isAvailable() const { return m_shared != nullptr; }

    void setLanguage(const QString &language) override;
    void setSpeechRate(double rate) override { m_rate = toQtRate(rate); }
    void setVolume(double volume) override { m_volume = toQtVolume(volume); }
    void setPitch(double pitch) override { m_pitch = toQtPitch(pitch); }
    void setCompletionHandler(std::function<void()> handler) override { m_onCompletion = std::move(handler); }
    void setErrorHandler(std::function<void(const QString &)> handler) override
    {
        m_onError = std::move(handler);
    }

    QCoro::Task<int> speak(QString text) override;
    QCoro::Task<void> stop() override;

    class SharedEngine;

private:
    [[nodiscard]] QTextToSpeech *engine() const;
    [[nodiscard]] bool ownsUtterance() const;
    void onStateChanged(QTextToSpeech::State previous, QTextToSpeech::State state);
    // Ends wait number `wait` after `timeout` even when the engine says nothing.
    void startDeadline(quint64 wait, std::chrono::milliseconds timeout);

    SharedEngine *m_shared = nullptr; // lives as long as the application object
    std::optional<QLocale> m_locale;
    double m_rate = 0;
    double m_volume = 1;
    double m_pitch = 0;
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

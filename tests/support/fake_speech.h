#pragma once

// Stand-ins for the speech recogniser and text-to-speech that a test drives by hand: the
// recogniser hears what the test says it hears, and speech "starts" with the answer the test
// chose. Both record what was asked of them.

#include "platform/speech_recognizer.h"
#include "platform/text_to_speech.h"

#include <QStringList>

namespace vovedi::test {

class FakeSpeechRecognizer final : public SpeechRecognizer {
public:
    // The answer of initialize() and of each listen().
    bool available = true;
    bool startSucceeds = true;

    int listenCount = 0;
    int stopCount = 0;
    int cancelCount = 0;
    SpeechListenOptions lastOptions;
    QStringList statuses; // every status reported, in order

    QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler onStatus) override;
    QCoro::Task<bool> listen(SpeechListenOptions options, ResultHandler onResult) override;
    [[nodiscard]] bool isListening() const override { return m_listening; }
    // Like the real one: what was heard so far comes as the final result, then the session
    // closes with "notListening" and "done".
    QCoro::Task<void> stop() override;
    QCoro::Task<void> cancel() override;

    // A partial (or final) result of the running session.
    void hear(const QString &words, bool finalResult = false);
    // The session ends by itself (pause limit): a final result with `words` when given, then
    // "notListening" and "done".
    void finishSession(const QString &words = {});
    void reportStatus(const QString &status);
    void reportError(const QString &message, bool permanent);

private:
    void close(bool deliverWords);

    ErrorHandler m_onError;
    StatusHandler m_onStatus;
    ResultHandler m_onResult;
    bool m_listening = false;
    QString m_heard;
};

class FakeTextToSpeech final : public TextToSpeech {
public:
    // What speak() answers; `failure` makes it throw instead.
    int speakAnswer = 1;
    QString failure;

    QString language;
    double speechRate = -1;
    double volume = -1;
    double pitch = -1;
    QStringList spoken;
    int stopCount = 0;

    void setLanguage(const QString &value) override { language = value; }
    void setSpeechRate(double value) override { speechRate = value; }
    void setVolume(double value) override { volume = value; }
    void setPitch(double value) override { pitch = value; }
    void setCompletionHandler(std::function<void()> handler) override { m_onCompletion = std::move(handler); }
    void setErrorHandler(std::function<void(const QString &)> handler) override
    {
        m_onError = std::move(handler);
    }

    QCoro::Task<int> speak(QString text) override;
    QCoro::Task<void> stop() override;

private:
    std::function<void()> m_onCompletion;
    std::function<void(const QString &)> m_onError;
};

} // namespace vovedi::test

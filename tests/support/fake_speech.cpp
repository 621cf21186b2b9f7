/*
 * Drives the recogniser's callbacks from test calls: listen() stores the result handler, hear()
 * passes words to it, and stop(), cancel() or finishSession() end the session through close(),
 * which may deliver the held words as a final result and then reports "notListening" and "done".
 * Text-to-speech records what it was asked to say.
 */
#include "fake_speech.h"

#include <stdexcept>

namespace vovedi::test {

QCoro::Task<bool> FakeSpeechRecognizer::initialize(ErrorHandler onError, StatusHandler onStatus)
{
    m_onError = std::move(onError);
    m_onStatus = std::move(onStatus);
    co_return available;
}

QCoro::Task<bool> FakeSpeechRecognizer::listen(SpeechListenOptions options, ResultHandler onResult)
{
    // Refuses without counting when unavailable or already listening; with startSucceeds false the
    // call is counted and its options kept, but no session starts.
    if (!available || m_listening)
        co_return false;
    ++listenCount;
    lastOptions = options;
    if (!startSucceeds)
        co_return false;
    m_listening = true;
    m_heard.clear();
    m_onResult = std::move(onResult);
    reportStatus(QStringLiteral("listening"));
    co_return true;
}

QCoro::Task<void> FakeSpeechRecognizer::stop()
{
    if (m_listening) {
        ++stopCount;
        close(true);
    }
    co_return;
}

QCoro::Task<void> FakeSpeechRecognizer::cancel()
{
    if (m_listening) {
        ++cancelCount;
        close(false);
    }
    co_return;
}

void FakeSpeechRecognizer::hear(const QString &words, bool finalResult)
{
    if (!m_listening)
        throw std::logic_error("the fake recogniser hears nothing while not listening");
    // A final result closes the utterance: stopping afterwards delivers nothing again.
    m_heard = finalResult ? QString() : words;
    if (m_onResult)
        m_onResult({words, finalResult});
}

void FakeSpeechRecognizer::finishSession(const QString &words)
{
    if (!words.isEmpty())
        m_heard = words;
    close(true);
}

void FakeSpeechRecognizer::close(bool deliverWords)
{
    m_listening = false;
    // The handler is taken out before it is called, so the closed session keeps no handler
    // afterwards.
    const ResultHandler onResult = std::exchange(m_onResult, {});
    // Only stop() and finishSession() deliver; cancel() drops the held words.
    if (deliverWords && !m_heard.isEmpty() && onResult)
        onResult({m_heard, true});
    m_heard.clear();
    reportStatus(QStringLiteral("notListening"));
    reportStatus(QStringLiteral("done"));
}

void FakeSpeechRecognizer::reportStatus(const QString &status)
{
    statuses.push_back(status);
    if (m_onStatus)
        m_onStatus(status);
}

void FakeSpeechRecognizer::reportError(const QString &message, bool permanent)
{
    if (m_onError)
        m_onError({message, permanent});
}

QCoro::Task<int> FakeTextToSpeech::speak(QString text)
{
    // Throws before recording the text, so a failed call leaves spoken unchanged.
    if (!failure.isEmpty())
        throw std::runtime_error(failure.toStdString());
    spoken.push_back(text);
    co_return speakAnswer;
}

QCoro::Task<void> FakeTextToSpeech::stop()
{
    ++stopCount;
    co_return;
}

} // namespace vovedi::test

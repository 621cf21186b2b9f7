#include "platform/desktop_text_to_speech.h"

#include <QLocale>
#include <QLoggingCategory>
#include <QTimer>

Q_LOGGING_CATEGORY(lcTts, "vovedi.tts")

namespace vovedi {
namespace {

// How long the engine may take to start speaking (synthesis of a long reply included), and to
// fall silent after stop().
constexpr std::chrono::milliseconds kStartTimeout {5000};
constexpr std::chrono::milliseconds kStopTimeout {1000};

} // namespace

DesktopTextToSpeech::DesktopTextToSpeech(QString engineName, QObject *parent) : QObject(parent)
{
    if (!QTextToSpeech::availableEngines().contains(engineName)) {
        qCWarning(lcTts).noquote() << QStringLiteral("Text-to-speech engine not available: ") + engineName;
        return;
    }
    m_engine = new QTextToSpeech(engineName, this);
    if (m_engine->state() == QTextToSpeech::Error) {
        qCWarning(lcTts).noquote() << QStringLiteral("Text-to-speech engine failed to start: ")
                        + m_engine->errorString();
        delete std::exchange(m_engine, nullptr);
        return;
    }
    m_previousState = m_engine->state();
    connect(m_engine, &QTextToSpeech::stateChanged, this, &DesktopTextToSpeech::onStateChanged);
}

DesktopTextToSpeech::~DesktopTextToSpeech()
{
    m_closing = true;
    if (m_engine) {
        m_engine->disconnect(this);
        m_engine->stop();
    }
    m_stateWaiters.notifyAll();
}

// Speech rate 0..1 with 0.5 normal becomes Qt's -1..1 with 0 normal: 0 is the slowest the
// engine offers, 1 the fastest.
double DesktopTextToSpeech::toQtRate(double rate)
{
    return std::clamp((rate - 0.5) * 2.0, -1.0, 1.0);
}

// Pitch 0.5..2 with 1.0 normal becomes Qt's -1..1 with 0 normal, each side scaled on its own:
// 0.5 is Qt's lowest, 2.0 its highest (so 0.7 gives -0.6).
double DesktopTextToSpeech::toQtPitch(double pitch)
{
    if (pitch >= 1.0)
        return std::clamp(pitch - 1.0, 0.0, 1.0);
    return std::clamp((pitch - 1.0) / 0.5, -1.0, 0.0);
}

double DesktopTextToSpeech::toQtVolume(double volume)
{
    return std::clamp(volume, 0.0, 1.0);
}

void DesktopTextToSpeech::setLanguage(const QString &language)
{
    if (!m_engine)
        return;
    const QLocale wanted(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
    for (const QLocale &offered : m_engine->availableLocales()) {
        if (offered.language() == wanted.language() && offered.territory() == wanted.territory()) {
            m_engine->setLocale(offered);
            return;
        }
    }
    qCInfo(lcTts).noquote() << QStringLiteral("Text-to-speech has no voice for ") + language
                    + QStringLiteral(", keeping ") + m_engine->locale().name();
}

void DesktopTextToSpeech::setSpeechRate(double rate)
{
    if (m_engine)
        m_engine->setRate(toQtRate(rate));
}

void DesktopTextToSpeech::setVolume(double volume)
{
    if (m_engine)
        m_engine->setVolume(toQtVolume(volume));
}

void DesktopTextToSpeech::setPitch(double pitch)
{
    if (m_engine)
        m_engine->setPitch(toQtPitch(pitch));
}

QCoro::Task<int> DesktopTextToSpeech::speak(QString text)
{
    if (!m_engine) {
        qCWarning(lcTts).noquote() << QStringLiteral("Text-to-speech not available, not speaking");
        co_return 0;
    }
    if (text.trimmed().isEmpty())
        co_return 0;
    m_speakAnswer.reset();
    m_stopRequested = false;
    const quint64 wait = ++m_waitSerial;
    m_engine->say(text);
    if (!m_speakAnswer)
        startDeadline(wait, kStartTimeout);
    while (!m_closing && !m_speakAnswer && m_expiredWait != wait)
        co_await m_stateWaiters.wait();
    if (m_closing)
        co_return 0;
    if (!m_speakAnswer) {
        qCWarning(lcTts).noquote() << QStringLiteral("Text-to-speech did not start speaking");
        co_return 0;
    }
    co_return *m_speakAnswer;
}

QCoro::Task<void> DesktopTextToSpeech::stop()
{
    if (!m_engine || m_engine->state() != QTextToSpeech::Speaking)
        co_return;
    const quint64 wait = ++m_waitSerial;
    m_stopRequested = true;
    m_engine->stop();
    if (m_engine->state() == QTextToSpeech::Speaking)
        startDeadline(wait, kStopTimeout);
    while (!m_closing && m_engine && m_engine->state() == QTextToSpeech::Speaking && m_expiredWait != wait)
        co_await m_stateWaiters.wait();
}

void DesktopTextToSpeech::onStateChanged(QTextToSpeech::State state)
{
    const QTextToSpeech::State previous = std::exchange(m_previousState, state);
    if (!m_speakAnswer) {
        // The first word from the engine after say(): it took the text, or it could not.
        if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Ready)
            m_speakAnswer = 1;
        else if (state == QTextToSpeech::Error)
            m_speakAnswer = 0;
    }
    if (state == QTextToSpeech::Error) {
        const QString reason = m_engine->errorString();
        qCWarning(lcTts).noquote() << QStringLiteral("Text-to-speech error: ") + reason;
        if (m_onError)
            m_onError(reason);
    } else if (state == QTextToSpeech::Ready && previous == QTextToSpeech::Speaking && !m_stopRequested
            && m_onCompletion) {
        // Spoken to its end (a stopped utterance is not complete).
        m_onCompletion();
    }
    m_stateWaiters.notifyAll();
}

void DesktopTextToSpeech::startDeadline(quint64 wait, std::chrono::milliseconds timeout)
{
    QTimer::singleShot(timeout, this, [this, wait] {
        m_expiredWait = wait;
        m_stateWaiters.notifyAll();
    });
}

} // namespace vovedi

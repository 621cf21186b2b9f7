#include "platform/desktop_text_to_speech.h"

#include "core/logging.h"

#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QTimer>

namespace vovedi {
namespace {

// How long the engine may take to start speaking (synthesis of a long reply included), and to
// fall silent after stop().
constexpr std::chrono::milliseconds kStartTimeout {5000};
constexpr std::chrono::milliseconds kStopTimeout {1000};

} // namespace

// The one engine of a given name for the whole application, and the instance whose utterance
// it is speaking. A child of the application object, so it goes with it.
class DesktopTextToSpeech::SharedEngine : public QObject {
public:
    ~SharedEngine() override
    {
        // Qt 6.4's flite engine crashes when it is destroyed in mid-sentence; at the very end
        // of the application it is left to the operating system instead.
        if (state == QTextToSpeech::Speaking) {
            engine->stop();
            engine->setParent(nullptr);
        }
    }

    QTextToSpeech *engine = nullptr;
    QTextToSpeech::State state = QTextToSpeech::Ready;
    DesktopTextToSpeech *speaker = nullptr;

    static SharedEngine *forName(const QString &name)
    {
        static QHash<QString, QPointer<SharedEngine>> engines;
        if (SharedEngine *existing = engines.value(name))
            return existing;
        if (!QTextToSpeech::availableEngines().contains(name)) {
            qCWarning(lcTts).noquote() << QStringLiteral("Text-to-speech engine not available: ") + name;
            return nullptr;
        }
        auto *shared = new SharedEngine(QCoreApplication::instance());
        shared->engine = new QTextToSpeech(name, shared);
        if (shared->engine->state() == QTextToSpeech::Error) {
            qCWarning(lcTts).noquote() << QStringLiteral("Text-to-speech engine failed to start: ")
                            + shared->engine->errorString();
            delete shared;
            return nullptr;
        }
        shared->state = shared->engine->state();
        connect(shared->engine, &QTextToSpeech::stateChanged, shared, [shared](QTextToSpeech::State state) {
            const QTextToSpeech::State previous = std::exchange(shared->state, state);
            if (shared->speaker)
                shared->speaker->onStateChanged(previous, state);
        });
        // Silent before the application object takes it down.
        connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, shared,
                [shared] { shared->engine->stop(); });
        engines.insert(name, shared);
        return shared;
    }

private:
    using QObject::QObject;
};

DesktopTextToSpeech::DesktopTextToSpeech(QString engineName, QObject *parent)
    : QObject(parent), m_shared(SharedEngine::forName(engineName))
{
}

DesktopTextToSpeech::~DesktopTextToSpeech()
{
    m_closing = true;
    if (m_shared && ownsUtterance()) {
        m_shared->speaker = nullptr;
        if (m_shared->engine->state() == QTextToSpeech::Speaking)
            m_shared->engine->stop();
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

QTextToSpeech *DesktopTextToSpeech::engine() const
{
    return m_shared ? m_shared->engine : nullptr;
}

bool DesktopTextToSpeech::ownsUtterance() const
{
    return m_shared && m_shared->speaker == this;
}

void DesktopTextToSpeech::setLanguage(const QString &language)
{
    if (!m_shared)
        return;
    const QLocale wanted(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
    for (const QLocale &offered : engine()->availableLocales()) {
        if (offered.language() == wanted.language() && offered.territory() == wanted.territory()) {
            m_locale = offered;
            return;
        }
    }
    qCInfo(lcTts).noquote() << QStringLiteral("Text-to-speech has no voice for ") + language
                    + QStringLiteral(", keeping ") + engine()->locale().name();
}

QCoro::Task<int> DesktopTextToSpeech::speak(QString text)
{
    if (!m_shared) {
        qCWarning(lcTts).noquote() << QStringLiteral("Text-to-speech not available, not speaking");
        co_return 0;
    }
    if (text.trimmed().isEmpty())
        co_return 0;
    QTextToSpeech *tts = engine();
    // Qt 6.4's flite engine is fragile when a new text arrives in mid-sentence: silence it first.
    if (m_shared->state == QTextToSpeech::Speaking) {
        const quint64 silence = ++m_waitSerial;
        m_shared->speaker = this;
        m_stopRequested = true;
        tts->stop();
        if (m_shared->state == QTextToSpeech::Speaking)
            startDeadline(silence, kStopTimeout);
        while (!m_closing && m_shared->state == QTextToSpeech::Speaking && m_expiredWait != silence)
            co_await m_stateWaiters.wait();
        if (m_closing)
            co_return 0;
    }
    // This instance's voice, on the engine all instances share.
    if (m_locale && tts->locale() != *m_locale)
        tts->setLocale(*m_locale);
    tts->setRate(m_rate);
    tts->setVolume(m_volume);
    tts->setPitch(m_pitch);
    m_speakAnswer.reset();
    m_stopRequested = false;
    m_shared->speaker = this;
    const quint64 wait = ++m_waitSerial;
    tts->say(text);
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
    // Only this instance's own utterance: another's speech is not its to stop.
    if (!ownsUtterance() || engine()->state() != QTextToSpeech::Speaking)
        co_return;
    const quint64 wait = ++m_waitSerial;
    m_stopRequested = true;
    engine()->stop();
    if (m_shared->state == QTextToSpeech::Speaking)
        startDeadline(wait, kStopTimeout);
    while (!m_closing && ownsUtterance() && m_shared->state == QTextToSpeech::Speaking
            && m_expiredWait != wait)
        co_await m_stateWaiters.wait();
}

void DesktopTextToSpeech::onStateChanged(QTextToSpeech::State previous, QTextToSpeech::State state)
{
    if (!m_speakAnswer) {
        // The first word from the engine after say(): it took the text, or it could not.
        if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Ready)
            m_speakAnswer = 1;
        else if (state == QTextToSpeech::Error)
            m_speakAnswer = 0;
    }
    if (state == QTextToSpeech::Error) {
        const QString reason = engine()->errorString();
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

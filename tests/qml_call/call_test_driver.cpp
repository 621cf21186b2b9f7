/*
 * Lets a Qt Quick test drive the call service behind the call screen. Each QML engine gets its own
 * driver, built from that engine's AppServices, which must have a ManualClock and a
 * FakeSpeechRecognizer. Time only moves when the test calls advance. Speech reaches the service
 * only through the fake recogniser. What was spoken is read from the last fake voice handed to the
 * service.
 */
#include "call_test_driver.h"

#include "app/app_services.h"
#include "core/manual_clock.h"
#include "services/call/call_service.h"

#include "fake_speech.h"

#include <QCoreApplication>
#include <QJSEngine>

namespace vovedi::test {

// Null until the call service asks for a voice; spoken() gives an empty list then.
FakeTextToSpeech *g_callVoice = nullptr;

CallTestDriver::CallTestDriver(
        ManualClock &clock, PreferenceStore &store, FakeSpeechRecognizer &recognizer, CallService &call)
    : m_clock(clock), m_store(store), m_recognizer(recognizer), m_call(call)
{
}

CallTestDriver *CallTestDriver::create(QQmlEngine *, QJSEngine *jsEngine)
{
    AppServices &services = AppServices::of(jsEngine);
    auto *clock = dynamic_cast<ManualClock *>(&services.clock());
    auto *recognizer = dynamic_cast<FakeSpeechRecognizer *>(&services.speechRecognizer());
    // qFatal ends the test binary when the services were not built with these fakes.
    if (!clock || !recognizer)
        qFatal("The call screen tests need a manual clock and a fake recogniser");
    return new CallTestDriver(*clock, services.store(), *recognizer, services.get<CallService>());
}

void CallTestDriver::advance(int ms, int stepMs)
{
    // A step below 1 is raised to 1 so the loop always moves on. For example, advance(250, 100)
    // moves 100, 100, then 50 ms.
    const int step = std::max(stepMs, 1);
    for (int done = 0; done < ms; done += step) {
        // Flushing before each step lets store writes made by the previous step finish before time
        // moves again.
        m_store.flush();
        m_clock.advance(std::chrono::milliseconds(std::min(step, ms - done)));
    }
    m_store.flush();
    // Lets queued events, such as scene updates, run after the last step.
    QCoreApplication::processEvents();
}

void CallTestDriver::hear(const QString &words, bool finalResult)
{
    m_recognizer.hear(words, finalResult);
}

void CallTestDriver::finishSession(const QString &words)
{
    m_recognizer.finishSession(words);
}

void CallTestDriver::endAnyCall()
{
    m_call.endCall();
    // A second of virtual time for the ended call to wind down.
    advance(1000);
}

QStringList CallTestDriver::spoken() const
{
    return g_callVoice ? g_callVoice->spoken : QStringList();
}

int CallTestDriver::speakingTime(const QString &text) const
{
    // Splits on single blanks. "hello there friend" gives 3 pieces, so 1200 ms; a double blank
    // adds an empty piece that counts too.
    return 400 * int(text.split(QLatin1Char(' ')).size());
}

} // namespace vovedi::test

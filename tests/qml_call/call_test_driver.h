#pragma once

// Lets a Qt Quick test drive the voice call behind the call screen: move the manual clock,
// make the fake recogniser hear words, and read what the fake voice spoke.

#include <QObject>
#include <QStringList>
#include <QtQmlIntegration>

class QJSEngine;
class QQmlEngine;

namespace vovedi {
class CallService;
class ManualClock;
class PreferenceStore;
namespace test {
class FakeSpeechRecognizer;
class FakeTextToSpeech;
} // namespace test
} // namespace vovedi

namespace vovedi::test {

// The voice the call service was given last (set by the test's text-to-speech maker).
extern FakeTextToSpeech *g_callVoice;

class CallTestDriver : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    CallTestDriver(
            ManualClock &clock, PreferenceStore &store, FakeSpeechRecognizer &recognizer, CallService &call);
    static CallTestDriver *create(QQmlEngine *qmlEngine, QJSEngine *jsEngine);

    // Moves virtual time on in steps, letting store writes finish and the scene update.
    Q_INVOKABLE void advance(int ms, int stepMs = 1);
    Q_INVOKABLE void hear(const QString &words, bool finalResult = false);
    Q_INVOKABLE void finishSession(const QString &words = {});
    Q_INVOKABLE QStringList spoken() const;
    // Ends a call still running and lets it wind down.
    Q_INVOKABLE void endAnyCall();
    // The companion's turn for a text: 400 ms per blank-separated piece.
    Q_INVOKABLE int speakingTime(const QString &text) const;

private:
    ManualClock &m_clock;
    PreferenceStore &m_store;
    FakeSpeechRecognizer &m_recognizer;
    CallService &m_call;
};

} // namespace vovedi::test

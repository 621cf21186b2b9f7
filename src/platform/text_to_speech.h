#pragma once

// The platform's text-to-speech as the companion's voice uses it. Values follow the common
// mobile convention: speech rate 0 to 1 with 0.5 the engine's normal speed, volume 0 to 1,
// pitch 0.5 to 2 with 1.0 the engine's normal pitch. Implementations map them onto their
// engine. Callbacks run on the thread that created the engine.

#include <QCoroTask>
#include <QString>

#include <functional>

namespace vovedi {

class TextToSpeech {
public:
    virtual ~TextToSpeech() = default;

    // Settings take effect for the next utterance; they never wait.
    virtual void setLanguage(const QString &language) = 0; // "en-US"
    virtual void setSpeechRate(double rate) = 0;
    virtual void setVolume(double volume) = 0;
    virtual void setPitch(double pitch) = 0;

    // Called when an utterance has been spoken to its end.
    virtual void setCompletionHandler(std::function<void()> handler) = 0;
    // Called with the engine's message when speaking failed.
    virtual void setErrorHandler(std::function<void(const QString &)> handler) = 0;

    // Starts speaking and completes once the engine has taken the text (not when speech
    // ends): 1 when speech started, 0 when it could not.
    virtual QCoro::Task<int> speak(QString text) = 0;
    // Stops the current utterance; completes at once when nothing is being spoken.
    virtual QCoro::Task<void> stop() = 0;
};

} // namespace vovedi

#pragma once

// Speech recognition as the call engine uses it: one listening session at a time, partial
// and final results, status texts and errors through callbacks. Callbacks always run on the
// thread that created the recogniser (the UI thread), never from inside a call to it.
//
// Status texts: "listening" when a session has started, then "notListening" followed by
// "done" when it has ended (by its pause or listening limit, stop() or cancel()). A session
// that heard words delivers its final result before "notListening".

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <functional>

namespace vovedi {

struct SpeechRecognitionResult {
    QString recognizedWords;
    bool finalResult = false;
};

struct SpeechRecognitionError {
    QString errorMsg;
    bool permanent = false;
};

enum class ListenMode { confirmation, search, dictation };

struct SpeechListenOptions {
    QString localeId = QStringLiteral("en_US");
    bool partialResults = true;
    ListenMode listenMode = ListenMode::dictation;
    bool cancelOnError = false;
    // The session ends by itself after this long without speech...
    std::chrono::milliseconds pauseFor {2000};
    // ...and at the latest after this long.
    std::chrono::milliseconds listenFor {std::chrono::hours(1)};
};

class SpeechRecognizer {
public:
    using ErrorHandler = std::function<void(const SpeechRecognitionError &)>;
    using StatusHandler = std::function<void(const QString &)>;
    using ResultHandler = std::function<void(const SpeechRecognitionResult &)>;

    virtual ~SpeechRecognizer() = default;

    // Prepares recognition; true when it is available. The handlers stay installed for every
    // later session.
    virtual QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler onStatus) = 0;
    // Starts a session; true when it started. False when not initialised or already listening.
    virtual QCoro::Task<bool> listen(SpeechListenOptions options, ResultHandler onResult) = 0;
    [[nodiscard]] virtual bool isListening() const = 0;
    // Ends the session and delivers what was heard; completes once the session has closed.
    virtual QCoro::Task<void> stop() = 0;
    // Ends the session and drops what was heard; completes once the session has closed.
    virtual QCoro::Task<void> cancel() = 0;
};

} // namespace vovedi

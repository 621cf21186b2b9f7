#pragma once

// Speech recognition on the device: pocketsphinx with its en-us model, fed from a pluggable
// audio source (the default microphone unless told otherwise). Loading and decoding run on a
// thread of their own; results and statuses are delivered on the thread that created the
// recogniser. The decoder's voice activity detection decides the pause limit; the listening
// limit counts audio time.

#include "core/wait_list.h"
#include "platform/audio_source.h"
#include "platform/pocketsphinx_decoder.h"
#include "platform/speech_recognizer.h"

#include <QObject>
#include <QThread>

namespace vovedi {

class SpeechDecodingWorker;

class PocketSphinxRecognizer final : public QObject, public SpeechRecognizer {
    Q_OBJECT
public:
    struct Options {
        PocketSphinxDecoder::Config decoder {PocketSphinxDecoder::defaultModelDir(), {}};
        // Called on the decoding thread once per session (and once to check availability).
        AudioSourceFactory makeAudioSource;
    };

    // The default microphone and the general language model.
    PocketSphinxRecognizer();
    explicit PocketSphinxRecognizer(Options options);
    ~PocketSphinxRecognizer() override;

    QCoro::Task<bool> initialize(ErrorHandler onError, StatusHandler onStatus) override;
    QCoro::Task<bool> listen(SpeechListenOptions options, ResultHandler onResult) override;
    [[nodiscard]] bool isListening() const override { return m_session.id != 0; }
    QCoro::Task<void> stop() override;
    QCoro::Task<void> cancel() override;

private:
    enum class Readiness { notLoaded, loading, ready, unavailable };
    struct Session {
        quint64 id = 0; // 0: no session
        ResultHandler onResult;
        bool partialResults = true;
        bool cancelled = false;
        std::optional<bool> started;
    };

    void onLoaded(bool ok, const QString &error);
    void onSessionStarted(quint64 id, bool ok, const QString &error);
    void onPartialResult(quint64 id, const QString &words);
    void onSessionEnded(quint64 id, const QString &finalWords, bool heardWords);
    void onSourceFailed(quint64 id, const QString &message);
    QCoro::Task<void> endSession(bool keepWords);
    void reportStatus(const QString &status);

    Options m_options;
    QThread m_thread;
    SpeechDecodingWorker *m_worker = nullptr;
    Readiness m_readiness = Readiness::notLoaded;
    bool m_closing = false;
    ErrorHandler m_onError;
    StatusHandler m_onStatus;
    Session m_session;
    quint64 m_lastSessionId = 0;
    quint64 m_lastSessionStarted = 0;
    WaitList m_loadWaiters;
    WaitList m_startWaiters;
    WaitList m_endWaiters;
};

} // namespace vovedi

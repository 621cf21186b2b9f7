/*
 * Runs pocketsphinx recognition across two threads. PocketSphinxRecognizer stays on the creating
 * thread and sends each request to SpeechDecodingWorker on m_thread as a queued call. The worker
 * answers only through signals, which reach the recogniser's slots as queued calls. Each session
 * gets a fresh id, and both sides ignore a request or answer whose id is not the current
 * session's, so late signals from an ended session change nothing. initialize(), listen() and
 * endSession() wait on their WaitLists until the matching slot or the destructor wakes them, then
 * check their condition again.
 */
#include "platform/pocketsphinx_recognizer.h"

#include "core/logging.h"
#include "platform/microphone_audio_source.h"

#include <span>

namespace vovedi {

// Lives on the recogniser's thread: owns the decoder and the session's audio source, and
// decodes each chunk as the source delivers it. Talks to the recogniser only by signals.
class SpeechDecodingWorker final : public QObject {
    Q_OBJECT
public:
    SpeechDecodingWorker(PocketSphinxDecoder::Config config, AudioSourceFactory makeAudioSource)
        : m_config(std::move(config)), m_makeAudioSource(std::move(makeAudioSource))
    {
    }

    void load()
    {
        // The device first: without one there is no point in loading a 100 MB model.
        const std::unique_ptr<AudioSource> probe = m_makeAudioSource ? m_makeAudioSource() : nullptr;
        if (!probe || !probe->isAvailable()) {
            Q_EMIT loaded(false, QStringLiteral("no audio input available"));
            return;
        }
        QString error;
        const bool ok = m_decoder.load(m_config, &error);
        Q_EMIT loaded(ok, error);
    }

    void startSession(quint64 id, qint64 pauseMs, qint64 listenMs, bool partialResults)
    {
        // Any session still open is closed first, without its words, so the decoder and a source
        // only ever serve one session.
        finish(false);
        std::unique_ptr<AudioSource> source = m_makeAudioSource();
        // When this fails, a source that was made is destroyed as the unique_ptr leaves scope, and
        // the recogniser learns of it through sessionStarted with ok false.
        if (!source || !source->start()) {
            Q_EMIT sessionStarted(id, false,
                    source ? source->errorString() : QStringLiteral("error_audio_error: no audio source"));
            return;
        }
        // Reset so that the counters, heardSpeech and lastPartial of an earlier session do not
        // carry over.
        m_session = Session {};
        m_session.id = id;
        m_session.pauseMs = pauseMs;
        m_session.listenMs = listenMs;
        m_session.partialResults = partialResults;
        // The session holds the source as a raw pointer with this worker as its QObject parent;
        // finish() later disconnects, stops and deleteLaters it.
        m_session.source = source.release();
        m_session.source->setParent(this);
        connect(m_session.source, &AudioSource::samplesReady, this, &SpeechDecodingWorker::decode);
        // The captured id keeps a late failure of an ended session's source from closing a newer
        // session.
        connect(m_session.source, &AudioSource::failed, this, [this, id](const QString &message) {
            Q_EMIT sourceFailed(id, message);
            if (m_session.id == id)
                finish(true);
        });
        m_decoder.startUtterance();
        Q_EMIT sessionStarted(id, true, {});
    }

    void endSession(quint64 id, bool keepWords)
    {
        // A request for an id that has already ended is ignored.
        if (m_session.id == id)
            finish(keepWords);
    }

    void shutdown() { finish(false); }

Q_SIGNALS:
    void loaded(bool ok, const QString &error);
    void sessionStarted(quint64 id, bool ok, const QString &error);
    void partialResult(quint64 id, const QString &words);
    void sessionEnded(quint64 id, const QString &finalWords, bool heardWords);
    void sourceFailed(quint64 id, const QString &message);

private:
    // samples counts all audio fed in during the session, and quietSamples counts the audio since
    // speech was last heard; an id of 0 means no session.
    struct Session {
        quint64 id = 0;
        qint64 pauseMs = 0;
        qint64 listenMs = 0;
        bool partialResults = true;
        qint64 samples = 0;
        qint64 quietSamples = 0;
        bool heardSpeech = false;
        QString lastPartial;
        AudioSource *source = nullptr;
    };

    // Multiplying before dividing keeps short counts from rounding to zero; at a rate of 16000,
    // 8000 samples give 500 ms.
    static qint64 toMs(qint64 samples) { return samples * 1000 / AudioSource::kSampleRate; }

    void decode(const QByteArray &bytes)
    {
        // Chunks that arrive after finish() has cleared the session are dropped.
        if (!m_session.id)
            return;
        // The bytes are read as native 16-bit samples, and the division leaves out an odd trailing
        // byte.
        const std::span<const qint16> samples(
                reinterpret_cast<const qint16 *>(bytes.constData()), size_t(bytes.size()) / sizeof(qint16));
        m_decoder.process(samples);
        m_session.samples += qint64(samples.size());
        // Any chunk in which the detector hears speech restarts the quiet count.
        if (m_decoder.inSpeech()) {
            m_session.heardSpeech = true;
            m_session.quietSamples = 0;
        } else {
            m_session.quietSamples += qint64(samples.size());
        }

        if (m_session.partialResults) {
            const QString words = m_decoder.hypothesis();
            // Only a new, non-empty guess is emitted, so a run of chunks with the same words gives
            // one partialResult.
            if (!words.isEmpty() && words != m_session.lastPartial) {
                m_session.lastPartial = words;
                Q_EMIT partialResult(m_session.id, words);
            }
        }

        // After speech the detector has already waited out its hangover before it reports
        // quiet, so that time counts toward the pause.
        const qint64 quietMs = toMs(m_session.quietSamples)
                + (m_session.heardSpeech && m_session.quietSamples > 0 ? m_decoder.silenceHangoverMs() : 0);
        // For example, with pauseMs 2000, a 500 ms hangover and 24000 quiet samples at 16000 per
        // second, 1500 + 500 = 2000 and the session ends. Before any speech the hangover is not
        // added, so silence alone must last the full pause.
        if (quietMs >= m_session.pauseMs || toMs(m_session.samples) >= m_session.listenMs)
            finish(true);
    }

    void finish(bool keepWords)
    {
        if (!m_session.id)
            return;
        // The session is cleared before anything else, so a reentrant decode() or finish() finds
        // no session and returns.
        const Session ended = std::exchange(m_session, Session {});
        // Possibly inside the source's own delivery: let it unwind before it goes.
        ended.source->disconnect(this);
        ended.source->stop();
        ended.source->deleteLater();
        // heardWords also counts an earlier partial, so a session whose final guess came out empty
        // still reports that words were heard.
        const QString finalWords = m_decoder.endUtterance();
        const bool heardWords = !finalWords.isEmpty() || !ended.lastPartial.isEmpty();
        // When words are dropped, both the text and heardWords are cleared.
        Q_EMIT sessionEnded(ended.id, keepWords ? finalWords : QString(), keepWords && heardWords);
    }

    PocketSphinxDecoder::Config m_config;
    AudioSourceFactory m_makeAudioSource;
    PocketSphinxDecoder m_decoder;
    Session m_session;
};

PocketSphinxRecognizer::PocketSphinxRecognizer()
    : PocketSphinxRecognizer(Options {{PocketSphinxDecoder::defaultModelDir(), {}},
            [] { return std::make_unique<MicrophoneAudioSource>(); }})
{
}

PocketSphinxRecognizer::PocketSphinxRecognizer(Options options) : m_options(std::move(options))
{
    m_thread.setObjectName(QStringLiteral("speech decoding"));
    // The worker has no parent, because moveToThread requires that. Its slots and the sources it
    // makes run on m_thread, and the destructor deletes it.
    m_worker = new SpeechDecodingWorker(m_options.decoder, m_options.makeAudioSource);
    m_worker->moveToThread(&m_thread);
    // Worker and recogniser live on different threads, so these connections are queued and the
    // slots run on the recogniser's thread.
    connect(m_worker, &SpeechDecodingWorker::loaded, this, &PocketSphinxRecognizer::onLoaded);
    connect(m_worker, &SpeechDecodingWorker::sessionStarted, this, &PocketSphinxRecognizer::onSessionStarted);
    connect(m_worker, &SpeechDecodingWorker::partialResult, this, &PocketSphinxRecognizer::onPartialResult);
    connect(m_worker, &SpeechDecodingWorker::sessionEnded, this, &PocketSphinxRecognizer::onSessionEnded);
    connect(m_worker, &SpeechDecodingWorker::sourceFailed, this, &PocketSphinxRecognizer::onSourceFailed);
}

PocketSphinxRecognizer::~PocketSphinxRecognizer()
{
    // Set first so that the coroutines woken below see the recogniser closing.
    m_closing = true;
    if (m_thread.isRunning()) {
        // The worker is shut down and deleted on its own thread while this thread blocks, so it is
        // gone before the thread quits.
        QMetaObject::invokeMethod(
                m_worker,
                [worker = m_worker] {
                    worker->shutdown();
                    delete worker;
                },
                Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    } else {
        // A thread that never started means the worker never ran there, so it is deleted directly.
        delete m_worker;
    }
    m_worker = nullptr;
    // Waiting coroutines see m_closing and give up.
    m_loadWaiters.notifyAll();
    m_startWaiters.notifyAll();
    m_endWaiters.notifyAll();
}

QCoro::Task<bool> PocketSphinxRecognizer::initialize(ErrorHandler onError, StatusHandler onStatus)
{
    m_onError = std::move(onError);
    m_onStatus = std::move(onStatus);
    // Only the first call starts the thread and the load; later calls, even during loading, wait
    // for the same outcome, and an unavailable result stays.
    if (m_readiness == Readiness::notLoaded) {
        m_readiness = Readiness::loading;
        m_thread.start();
        QMetaObject::invokeMethod(m_worker, &SpeechDecodingWorker::load, Qt::QueuedConnection);
    }
    // The condition is checked again after each wake, because the destructor also wakes waiters.
    while (!m_closing && m_readiness == Readiness::loading)
        co_await m_loadWaiters.wait();
    co_return !m_closing && m_readiness == Readiness::ready;
}

void PocketSphinxRecognizer::onLoaded(bool ok, const QString &error)
{
    m_readiness = ok ? Readiness::ready : Readiness::unavailable;
    if (!ok)
        qCWarning(lcSpeech).noquote() << QStringLiteral("Speech recognition unavailable: ") + error;
    m_loadWaiters.notifyAll();
}

QCoro::Task<bool> PocketSphinxRecognizer::listen(SpeechListenOptions options, ResultHandler onResult)
{
    // Refused while closing, before a successful load, or while a session is open.
    if (m_closing || m_readiness != Readiness::ready || isListening())
        co_return false;
    const quint64 id = ++m_lastSessionId;
    // The session is recorded before the request goes out, so onSessionStarted can match its id;
    // started stays empty until the worker answers.
    m_session = Session {id, std::move(onResult), options.partialResults, false, std::nullopt};
    QMetaObject::invokeMethod(
            m_worker,
            [worker = m_worker, id, pause = qint64(options.pauseFor.count()),
                    limit = qint64(options.listenFor.count()),
                    partial = options.partialResults] { worker->startSession(id, pause, limit, partial); },
            Qt::QueuedConnection);
    // The wait ends when the worker answers or when the session has already been replaced, for
    // instance by onSessionEnded clearing it.
    while (!m_closing && m_session.id == id && !m_session.started)
        co_await m_startWaiters.wait();
    // A session that started may already have ended again; it still counts as started.
    co_return !m_closing && (m_session.id != id ? m_lastSessionStarted == id : *m_session.started);
}

void PocketSphinxRecognizer::onSessionStarted(quint64 id, bool ok, const QString &error)
{
    if (id != m_session.id)
        return;
    if (ok) {
        m_session.started = true;
        m_lastSessionStarted = id;
        reportStatus(QStringLiteral("listening"));
    } else {
        // A failed start clears the session, which ends listen()'s wait through the id check, and
        // the error is reported as permanent.
        m_session = Session {};
        if (m_onError)
            m_onError({error, true});
    }
    m_startWaiters.notifyAll();
}

void PocketSphinxRecognizer::onPartialResult(quint64 id, const QString &words)
{
    // Partials stop once cancel() has marked the session, so no words that are about to be dropped
    // are delivered.
    if (id != m_session.id || m_session.cancelled || !m_session.partialResults || !m_session.onResult)
        return;
    m_session.onResult({words, false});
}

void PocketSphinxRecognizer::onSessionEnded(quint64 id, const QString &finalWords, bool heardWords)
{
    if (id != m_session.id)
        return;
    // The session is cleared before the handler runs, so the handler finds no session open. The
    // final result is delivered before the two statuses.
    const Session ended = std::exchange(m_session, Session {});
    if (!ended.cancelled && heardWords && ended.onResult)
        ended.onResult({finalWords, true});
    reportStatus(QStringLiteral("notListening"));
    reportStatus(QStringLiteral("done"));
    m_endWaiters.notifyAll();
}

void PocketSphinxRecognizer::onSourceFailed(quint64 id, const QString &message)
{
    // Source failures are reported as not permanent; the worker ends the session itself, and that
    // arrives later as sessionEnded.
    if (id == m_session.id && m_onError)
        m_onError({message, false});
}

QCoro::Task<void> PocketSphinxRecognizer::stop()
{
    return endSession(true);
}

QCoro::Task<void> PocketSphinxRecognizer::cancel()
{
    return endSession(false);
}

QCoro::Task<void> PocketSphinxRecognizer::endSession(bool keepWords)
{
    if (m_closing || !isListening())
        co_return;
    const quint64 id = m_session.id;
    // Marking the session cancelled here stops partial and final results at once, before the
    // worker has seen the request.
    if (!keepWords)
        m_session.cancelled = true;
    QMetaObject::invokeMethod(
            m_worker, [worker = m_worker, id, keepWords] { worker->endSession(id, keepWords); },
            Qt::QueuedConnection);
    // Completes once onSessionEnded has cleared this id, or when the recogniser is closing.
    while (!m_closing && m_session.id == id)
        co_await m_endWaiters.wait();
}

void PocketSphinxRecognizer::reportStatus(const QString &status)
{
    if (m_onStatus)
        m_onStatus(status);
}

} // namespace vovedi

#include "pocketsphinx_recognizer.moc"

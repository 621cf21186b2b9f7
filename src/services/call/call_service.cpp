#include "services/call/call_service.h"

#include "core/clock.h"
#include "core/logging.h"
#include "core/preference_store.h"
#include "core/random_source.h"

namespace vovedi {

using namespace std::chrono_literals;

namespace {

constexpr std::chrono::milliseconds kConnectDelay = 800ms;
constexpr std::chrono::milliseconds kDurationTick = 1s;
constexpr std::chrono::milliseconds kSilenceTimeout = 4000ms;
constexpr std::chrono::milliseconds kRestartDelay = 100ms;
constexpr std::chrono::milliseconds kResumeDelay = 500ms;
constexpr std::chrono::milliseconds kEndingFirstPause = 100ms;
constexpr std::chrono::milliseconds kEndingLastPause = 500ms;
constexpr std::chrono::milliseconds kSpeakingTimePerPiece = 400ms;

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// The estimated speaking time: 400 ms per piece of the text split at each single blank, so
// two blanks in a row count one piece more.
std::chrono::milliseconds estimatedSpeakingTime(const QString &text)
{
    return kSpeakingTimePerPiece * text.split(QLatin1Char(' '), Qt::KeepEmptyParts).size();
}

SpeechListenOptions callListenOptions()
{
    SpeechListenOptions options;
    options.localeId = QStringLiteral("en_US");
    options.partialResults = true;
    options.listenMode = ListenMode::dictation;
    options.cancelOnError = false;
    options.pauseFor = 2s;
    options.listenFor = 3600s;
    return options;
}

} // namespace

CallService::CallService(Dependencies dependencies, QObject *parent)
    : Observable(parent),
      m_store(dependencies.store),
      m_clock(dependencies.clock),
      m_random(dependencies.random),
      m_speechRecognizer(dependencies.speechRecognizer),
      m_textToSpeech(std::move(dependencies.textToSpeech)),
      m_replyEngine(dependencies.replyEngine),
      m_sleeps(dependencies.clock)
{
    _initializeSpeech();
    _initializeTts();
    _loadCallHistory();
    _loadCrossSessionMemory();
}

void CallService::Session::end()
{
    isActive = false;
    isSpeaking = false;
    durationTicker.reset();
    silenceTimer.reset();
    waits.cancelAll();
}

CallService::~CallService()
{
    *m_alive = false;
    if (m_call)
        m_call->end();
    // Started, not awaited: both finish on their own, and their callbacks find this gone.
    (void)m_speechRecognizer.cancel();
    (void)m_textToSpeech->stop();
    m_sleeps.cancelAll();
}

QString CallService::formattedDate(const CallHistoryItem &item) const
{
    return item.formattedDate(m_clock.now());
}

// --- Preparation -------------------------------------------------------------------------

QCoro::Task<void> CallService::_initializeSpeech()
{
    const auto alive = m_alive;
    qCInfo(lcCall).noquote() << QStringLiteral("🎤 Initializing speech recognition...");
    try {
        // Handlers are named first: g++ 12 destroys a lambda turned into a std::function
        // twice when that happens inside a co_await expression.
        SpeechRecognizer::ErrorHandler onError = [this, alive](const SpeechRecognitionError &error) {
            if (*alive)
                _onSpeechError(error);
        };
        SpeechRecognizer::StatusHandler onStatus = [this, alive](const QString &status) {
            if (*alive)
                _onSpeechStatus(status);
        };
        const bool available
                = co_await m_speechRecognizer.initialize(std::move(onError), std::move(onStatus));
        if (!*alive)
            co_return;
        m_speechEnabled = available;
        if (available)
            qCInfo(lcCall).noquote() << QStringLiteral("✅ Speech recognition initialized successfully");
        else
            qCWarning(lcCall).noquote()
                    << QStringLiteral("❌ Speech recognition not available on this device");
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        m_speechEnabled = false;
        qCWarning(lcCall).noquote() << QStringLiteral("❌ Error initializing speech: ")
                        + QString::fromUtf8(error.what());
    }
}

void CallService::_initializeTts()
{
    m_textToSpeech->setLanguage(QStringLiteral("en-US"));
    m_textToSpeech->setSpeechRate(0.5);
    m_textToSpeech->setVolume(1.0);
    m_textToSpeech->setPitch(1.0);
}

void CallService::_loadCallHistory()
{
    m_callLog.load(m_store);
    notifyListeners();
}

void CallService::_loadCrossSessionMemory()
{
    m_memory.load(m_store);
}

// --- Placing and ending a call -------------------------------------------------------------

QCoro::Task<void> CallService::startCall()
{
    if (m_callState != CallState::idle) {
        qCInfo(lcCall).noquote() << QStringLiteral("Call already in progress");
        co_return;
    }
    m_callMode = CallMode::realTime;
    const SessionPtr call = m_call = std::make_shared<Session>(m_clock);
    m_callState = CallState::connecting;
    notifyListeners();
    qCInfo(lcCall).noquote() << QStringLiteral("Starting call in real-time mode...");

    // Ended while connecting: endCall cancelled this wait, and the call never becomes active.
    if (!co_await call->waits.sleep(kConnectDelay) || !call->isActive)
        co_return;

    m_callState = CallState::active;
    m_callStartTime = m_clock.now();
    m_conversationHistory.clear();
    m_currentTranscript.clear();
    m_conversation = CallConversation {};
    m_memory.preloadInto(m_conversation);

    call->durationTicker = m_clock.startPeriodic(kDurationTick, [this] {
        if (!isCallActive() || !m_callStartTime)
            return;
        m_callDuration = int(
                std::chrono::duration_cast<std::chrono::seconds>(m_clock.now() - *m_callStartTime).count());
        notifyListeners();
    });
    notifyListeners();

    co_await _speakVovediGreeting();
    // An interrupt of the greeting resumes this step, but only once the state reads active.
    if (!call->isActive)
        co_return;
    _startListening();
}

QCoro::Task<void> CallService::endCall()
{
    const auto alive = m_alive;
    // A second press while the call winds down would log and remember the call twice.
    if (m_callState == CallState::idle || m_callState == CallState::ending)
        co_return;
    m_callState = CallState::ending;
    // Clears isCallActive and isSpeaking, stops the silence timer and the duration ticker,
    // and ends every wait of the call: a reply's speaking time, which would otherwise keep
    // the status path busy into the next call, the connecting pause, the listening restarts.
    m_call->end();
    notifyListeners();

    co_await _stopListening();
    if (!*alive)
        co_return;
    co_await m_textToSpeech->stop();
    if (!*alive)
        co_return;
    if (!co_await m_sleeps.sleep(kEndingFirstPause) || !*alive)
        co_return;

    // Only a call that became active is logged and remembered; one ended while connecting
    // still holds the previous call's topics, which must not be counted twice.
    if (m_callStartTime) {
        m_callLog.add({*m_callStartTime, m_callDuration, m_callMode, int(m_conversationHistory.size())});
        co_await _saveCallHistory();
        if (!*alive)
            co_return;
        if (!m_conversation.currentSessionTopics.isEmpty() || !m_conversation.emotionalState.isEmpty()) {
            const QStringList topics = m_conversation.currentSessionTopics;
            const TextMap emotions = m_conversation.emotionalState;
            co_await _saveCrossSessionMemory();
            if (!*alive)
                co_return;
            qCInfo(lcCall).noquote() << QStringLiteral(
                                                "💾 Saved cross-session memory: current session topics=")
                            + conversation::describe(topics) + QStringLiteral(", emotions=")
                            + conversation::describe(emotions);
        }
    }

    if (!co_await m_sleeps.sleep(kEndingLastPause) || !*alive)
        co_return;
    m_callState = CallState::idle;
    m_callDuration = 0;
    m_callStartTime.reset();
    notifyListeners();
    qCInfo(lcCall).noquote() << QStringLiteral("Call ended");
}

// --- Listening -----------------------------------------------------------------------------

void CallService::_onSpeechError(const SpeechRecognitionError &error)
{
    qCWarning(lcCall).noquote() << QStringLiteral("🎤 Speech error: ") + error.errorMsg + QStringLiteral(" (")
                    + boolText(error.permanent) + QStringLiteral(")");
}

void CallService::_onSpeechStatus(const QString &status)
{
    qCInfo(lcCall).noquote() << QStringLiteral("🎤 Speech status: ") + status;
    if (status != QLatin1String("notListening") && status != QLatin1String("done"))
        return;
    const SessionPtr call = _activeCall();
    if (!call)
        return;
    if (m_callState == CallState::listening) {
        qCInfo(lcCall).noquote() << QStringLiteral("🔄 Speech recognition stopped, restarting...");
        _restartListeningAfter(kRestartDelay);
    }
    if (!m_currentTranscript.isEmpty() && !call->isProcessing && m_callMode == CallMode::realTime) {
        call->isProcessing = true;
        _processFromStatus(call);
    }
}

void CallService::_onSpeechResult(const SpeechRecognitionResult &result)
{
    qCInfo(lcCallContent).noquote() << QStringLiteral("🎤 Speech result: ") + result.recognizedWords
                    + QStringLiteral(" (final: ") + boolText(result.finalResult) + QStringLiteral(")");
    _setTranscript(result.recognizedWords);
    if (result.finalResult)
        _startSilenceTimer();
}

QCoro::Task<void> CallService::_startListening()
{
    const auto alive = m_alive;
    if (!m_speechEnabled) {
        qCWarning(lcCall).noquote() << QStringLiteral(
                "❌ Speech recognition not initialized - check microphone permissions!");
        _setTranscript(QString::fromLatin1(kMicrophonePermissionText));
        co_return;
    }
    if (m_speechRecognizer.isListening()) {
        qCInfo(lcCall).noquote() << QStringLiteral("Already listening");
        co_return;
    }
    qCInfo(lcCall).noquote() << QStringLiteral("🎤 Starting speech recognition...");
    m_callState = CallState::listening;
    m_currentTranscript.clear();
    notifyListeners();

    SpeechRecognizer::ResultHandler onResult = [this, alive](const SpeechRecognitionResult &result) {
        if (*alive)
            _onSpeechResult(result);
    };
    const SessionPtr call = m_call;
    const bool started = co_await m_speechRecognizer.listen(callListenOptions(), std::move(onResult));
    if (!*alive || !call || !call->isActive)
        co_return;
    if (started) {
        qCInfo(lcCall).noquote() << QStringLiteral("✅ Speech recognition started successfully");
    } else {
        qCWarning(lcCall).noquote() << QStringLiteral("❌ Failed to start speech recognition");
        _setTranscript(QString::fromLatin1(kMicrophoneFailedText));
    }
}

QCoro::Task<void> CallService::_stopListening()
{
    const SessionPtr call = m_call;
    if (!m_speechRecognizer.isListening())
        co_return; // a pending silence timer keeps running
    co_await m_speechRecognizer.stop();
    // The record outlives the service if need be; an ended call has no timer left anyway.
    if (call)
        call->silenceTimer.reset();
}

QCoro::Task<void> CallService::_restartListeningAfter(std::chrono::milliseconds delay)
{
    const SessionPtr call = _activeCall();
    if (!call || !co_await call->waits.sleep(delay) || !call->isActive)
        co_return;
    if (m_callState == CallState::listening && !m_speechRecognizer.isListening())
        co_await _startListening();
}

QCoro::Task<void> CallService::_resumeListeningAfterSpeech()
{
    const SessionPtr call = _activeCall();
    if (!call || !co_await call->waits.sleep(kResumeDelay) || !call->isActive)
        co_return;
    if (!call->isSpeaking)
        co_await _startListening();
}

void CallService::_startSilenceTimer()
{
    // Words that the recogniser hands over while the call ends start nothing: the timer
    // could otherwise outlive the call's end.
    const SessionPtr call = _activeCall();
    if (!call)
        return;
    call->silenceTimer = m_clock.startSingleShot(kSilenceTimeout, [this, session = call.get()] {
        if (!m_currentTranscript.isEmpty() && m_callMode == CallMode::realTime && !session->isSpeaking)
            _processUserInput();
    });
}

// --- Taking a turn -------------------------------------------------------------------------

QCoro::Task<void> CallService::_processFromStatus(SessionPtr call)
{
    try {
        co_await _processUserInput();
    } catch (const std::exception &error) {
        qCWarning(lcCall).noquote() << QStringLiteral("Error processing speech: ")
                        + QString::fromUtf8(error.what());
    }
    call->isProcessing = false;
}

QCoro::Task<void> CallService::_processUserInput()
{
    const QString text = m_currentTranscript.trimmed();
    const SessionPtr call = _activeCall();
    if (text.isEmpty() || !call)
        co_return;
    m_conversationHistory.push_back({text, true});
    m_currentTranscript.clear();
    m_callState = CallState::speaking;
    notifyListeners();

    const QString reply = co_await _getAIResponse(text);
    // A reply that arrives after the call ended is neither spoken nor added.
    if (!call->isActive)
        co_return;
    co_await _speakVovediResponse(reply);
}

QCoro::Task<QString> CallService::_getAIResponse(QString text)
{
    qCInfo(lcCallContent).noquote() << QStringLiteral("Getting offline AI response for: ") + text;
    try {
        _updateConversationTracking(text);
        ReplyContext context;
        context.isCall = true;
        for (const CallMessage &message : m_conversationHistory)
            context.history.push_back({message.isUser, message.content});
        context.discussedTopics = m_conversation.discussedTopics;
        context.emotionalState = m_conversation.emotionalState;
        // The task is made first: g++ 12 mishandles temporaries inside a co_await expression.
        auto replying = m_replyEngine.getResponse(text, std::move(context));
        const QString reply = co_await std::move(replying);
        co_return reply.trimmed();
    } catch (const std::exception &error) {
        qCWarning(lcCall).noquote() << QStringLiteral("AI response error: ")
                        + QString::fromUtf8(error.what());
        co_return QString::fromLatin1(kFallbackReply);
    }
}

void CallService::_updateConversationTracking(const QString &text)
{
    m_conversation.update(text);
}

// --- Speaking ------------------------------------------------------------------------------

QCoro::Task<void> CallService::_speakVovediGreeting()
{
    QStringList candidates
            = conversation::greetingCandidates(m_conversation.discussedTopics, m_conversation.emotionalState);
    m_random.shuffle(candidates);
    co_await _speakVovediResponse(candidates.first());
}

QCoro::Task<void> CallService::_speakVovediResponse(QString text)
{
    const SessionPtr call = _activeCall();
    if (!call) {
        qCInfo(lcCall).noquote() << QStringLiteral("Call ended, not speaking response");
        co_return;
    }
    call->isSpeaking = true;
    co_await _stopListening();
    if (!call->isActive)
        co_return;

    m_conversationHistory.push_back({text, false});
    m_callState = CallState::speaking;
    const quint64 utterance = ++call->lastUtterance;
    call->turnUtterance = utterance;
    notifyListeners();

    try {
        const int answer = co_await m_textToSpeech->speak(text);
        if (!call->isActive)
            co_return;
        if (answer != 1)
            throw std::runtime_error("text-to-speech answered " + std::to_string(answer));
        // Interrupted while the voice was still taking the text: nothing is left to wait out.
        if (call->turnUtterance != utterance)
            co_return;
        // Tagged with the utterance: an interrupt ends this wait at once, so the turn that
        // follows is not held up by the rest of it.
        const bool spokenToTheEnd = co_await call->waits.sleep(estimatedSpeakingTime(text), utterance);
        if (!spokenToTheEnd || !call->isActive)
            co_return;
    } catch (const std::exception &error) {
        if (!call->isActive)
            co_return;
        qCWarning(lcCall).noquote() << QStringLiteral("Error speaking response: ")
                        + QString::fromUtf8(error.what());
    }
    _onAudioComplete(call, utterance);
}

void CallService::_onAudioComplete(const SessionPtr &call, quint64 utterance)
{
    // Only the utterance that holds the turn may end it: one cut short by an interrupt, or
    // followed by a later one, has lost it.
    if (utterance != call->turnUtterance)
        return;
    if (m_callState != CallState::speaking || !call->isActive)
        return;
    call->isSpeaking = false;
    m_callState = CallState::active;
    notifyListeners();
    if (m_callMode == CallMode::realTime)
        _resumeListeningAfterSpeech();
}

QCoro::Task<void> CallService::interrupt()
{
    const SessionPtr call = _activeCall();
    if (!call || m_callMode != CallMode::realTime || m_callState != CallState::speaking)
        co_return;
    // The interrupted utterance loses the turn at once: its estimate may not end it while
    // the voice stops.
    const quint64 interrupted = std::exchange(call->turnUtterance, 0);
    co_await m_textToSpeech->stop();
    if (!call->isActive)
        co_return;
    call->isSpeaking = false;
    m_callState = CallState::active;
    notifyListeners();
    qCInfo(lcCall).noquote() << QStringLiteral("Call interrupted by user");
    // The step waiting out the interrupted utterance's speaking time ends now, which frees
    // the status path for the user's next words. Only now: when that step is the greeting,
    // startCall carries on from it into listening, and must find the state already active
    // rather than have it set back to active over an open microphone.
    call->waits.cancel(interrupted);
    if (!call->isActive)
        co_return;
    co_await _startListening();
}

QCoro::Task<void> CallService::sendCurrentTranscript()
{
    const SessionPtr call = _activeCall();
    if (!call)
        co_return;
    co_await _stopListening();
    if (!co_await call->waits.sleep(kResumeDelay) || !call->isActive)
        co_return;
    if (!m_currentTranscript.isEmpty())
        co_await _processUserInput();
}

void CallService::_setTranscript(const QString &text)
{
    m_currentTranscript = text;
    notifyListeners();
}

// --- Call log and memory -------------------------------------------------------------------

QCoro::Task<void> CallService::_saveCallHistory()
{
    return m_callLog.save(m_store);
}

QCoro::Task<void> CallService::_saveCrossSessionMemory()
{
    return m_memory.save(m_store, m_conversation.currentSessionTopics, m_conversation.emotionalState);
}

QCoro::Task<void> CallService::clearCallHistory()
{
    QCoro::Task<void> clearing = m_callLog.clear(m_store); // empties the list at once
    notifyListeners();
    co_await std::move(clearing);
}

} // namespace vovedi

#pragma once

// The voice call with the companion: places a call, greets the user aloud, listens through
// the speech recogniser, decides when the user's turn is over, asks the offline reply engine
// for an answer with what the call has gathered, speaks it, and listens again until the user
// ends the call. Keeps the call's state, the live text of the current turn, the transcript
// and the running duration; remembers topics and feelings across calls and keeps a call log.
//
// Every step runs on the UI thread; every wait goes through the injected clock. Each call
// lives in one record (Session) with its flags, timers and waits; a continuation holds its
// call's record and acts only while that call is active, so nothing is appended, spoken or
// restarted once endCall has begun, and nothing of an ended call reaches the next one.

#include "core/observable.h"
#include "core/sleep_scope.h"
#include "platform/speech_recognizer.h"
#include "platform/text_to_speech.h"
#include "services/call/call_log.h"
#include "models/call_types.h"
#include "services/call/conversation_tracking.h"
#include "services/call/cross_session_memory.h"
#include "services/companion/offline_reply_engine.h"

#include <QCoroTask>
#include <QtQmlIntegration>

#include <memory>
#include <optional>

namespace vovedi {

class Clock;
class PreferenceStore;
class RandomSource;
class Timer;

class CallService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    // State names as in CallState: "idle", "connecting", "active", "listening", "speaking", "ending".
    Q_PROPERTY(QString callState READ callStateText NOTIFY changed)
    Q_PROPERTY(int callDuration READ callDuration NOTIFY changed)
    Q_PROPERTY(QString currentTranscript READ currentTranscript NOTIFY changed)
public:
    struct Dependencies {
        PreferenceStore &store;
        Clock &clock;
        RandomSource &random;
        // Shared with nobody else; must outlive the service.
        SpeechRecognizer &speechRecognizer;
        // The call's own voice (the chat speaks through another instance).
        std::unique_ptr<TextToSpeech> textToSpeech;
        // The shared offline engine; must outlive the service.
        OfflineReplyEngine &replyEngine;
    };

    static constexpr auto kMicrophonePermissionText
            = "Microphone permission required. Please grant access in settings.";
    static constexpr auto kMicrophoneFailedText = "Failed to start microphone. Check permissions.";
    static constexpr auto kFallbackReply
            = "I'm experiencing some technical difficulties. Can you try saying that again?";

    explicit CallService(Dependencies dependencies, QObject *parent = nullptr);
    // Disposes: cancels the ticker, the silence timer and the recogniser, stops speech, and
    // lets every waiting step of the call unwind without acting.
    ~CallService() override;

    [[nodiscard]] CallState callState() const { return m_callState; }
    [[nodiscard]] QString callStateText() const { return callStateName(m_callState); }
    [[nodiscard]] CallMode callMode() const { return m_callMode; }
    [[nodiscard]] int callDuration() const { return m_callDuration; }
    [[nodiscard]] QString currentTranscript() const { return m_currentTranscript; }
    [[nodiscard]] const QList<CallMessage> &conversationHistory() const { return m_conversationHistory; }
    [[nodiscard]] const QList<CallHistoryItem> &callHistory() const { return m_callLog.items(); }
    [[nodiscard]] bool isCallActive() const { return m_call && m_call->isActive; }
    [[nodiscard]] bool isSpeaking() const { return m_call && m_call->isSpeaking; }
    [[nodiscard]] const QStringList &discussedTopics() const { return m_conversation.discussedTopics; }
    [[nodiscard]] const TextMap &emotionalState() const { return m_conversation.emotionalState; }
    // "Today 9:05" and the like, against the service's clock.
    [[nodiscard]] QString formattedDate(const CallHistoryItem &item) const;

    // Places a call when idle.
    QCoro::Task<void> startCall();
    // Ends the call in any state but idle (and but ending, which is already on its way).
    QCoro::Task<void> endCall();
    // Cuts a reply short while the companion is speaking or preparing one.
    QCoro::Task<void> interrupt();
    // Ends the user's turn now.
    QCoro::Task<void> sendCurrentTranscript();
    QCoro::Task<void> clearCallHistory();

private:
    // One call, from startCall until endCall begins. The service holds the current one, and
    // every step of a call holds its own, so a step that resumes after its call ended (or
    // after the service is gone) finds isActive false and unwinds without touching anything.
    struct Session {
        explicit Session(Clock &clock) : waits(clock) { }

        // isCallActive: true from startCall until endCall begins (or the service goes).
        bool isActive = true;
        // A companion utterance is being spoken.
        bool isSpeaking = false;
        // The recogniser-status path is taking a turn; a second status event must not.
        bool isProcessing = false;
        // Numbers the companion's utterances of this call.
        quint64 lastUtterance = 0;
        // The utterance whose estimated speaking time ends the companion's turn; 0 once an
        // interrupt cut it short, so that its end cannot end a later turn.
        quint64 turnUtterance = 0;
        std::unique_ptr<Timer> durationTicker;
        std::unique_ptr<Timer> silenceTimer;
        // Every wait of the call: connecting, the speaking time, the listening restarts and
        // the pause of Send.
        SleepScope waits;

        // Ends the call: clears its flags, stops its timers and resumes every wait with
        // "cancelled", so the steps waiting on them unwind now rather than act later.
        void end();
    };
    using SessionPtr = std::shared_ptr<Session>;

    QCoro::Task<void> _initializeSpeech();
    void _initializeTts();
    void _loadCallHistory();
    void _loadCrossSessionMemory();

    void _onSpeechError(const SpeechRecognitionError &error);
    void _onSpeechStatus(const QString &status);
    void _onSpeechResult(const SpeechRecognitionResult &result);

    QCoro::Task<void> _startListening();
    QCoro::Task<void> _stopListening();
    QCoro::Task<void> _restartListeningAfter(std::chrono::milliseconds delay);
    QCoro::Task<void> _resumeListeningAfterSpeech();
    void _startSilenceTimer();
    QCoro::Task<void> _processUserInput();
    QCoro::Task<void> _processFromStatus(SessionPtr call);
    QCoro::Task<QString> _getAIResponse(QString text);
    QCoro::Task<void> _speakVovediGreeting();
    QCoro::Task<void> _speakVovediResponse(QString text);
    void _onAudioComplete(const SessionPtr &call, quint64 utterance);
    void _updateConversationTracking(const QString &text);
    QCoro::Task<void> _saveCallHistory();
    QCoro::Task<void> _saveCrossSessionMemory();

    // The current call while it is active, else null.
    [[nodiscard]] SessionPtr _activeCall() const { return isCallActive() ? m_call : nullptr; }
    void _setTranscript(const QString &text);

    PreferenceStore &m_store;
    Clock &m_clock;
    RandomSource &m_random;
    SpeechRecognizer &m_speechRecognizer;
    std::unique_ptr<TextToSpeech> m_textToSpeech;
    OfflineReplyEngine &m_replyEngine;

    CallState m_callState = CallState::idle;
    CallMode m_callMode = CallMode::turnBased;
    bool m_speechEnabled = false;
    QString m_currentTranscript;
    QList<CallMessage> m_conversationHistory;
    std::optional<LocalDateTime> m_callStartTime;
    int m_callDuration = 0;
    // The latest call; null before the first. Kept after it ended: endCall still reads it.
    SessionPtr m_call;

    CallConversation m_conversation;
    CrossSessionMemory m_memory;
    CallLog m_callLog;

    // Cleared first thing on destruction; the steps not tied to a call (initialisation, the
    // winding down of endCall, the recogniser's callbacks) hold a copy and check it.
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
    // The waits of endCall, which outlive the call they wind down.
    SleepScope m_sleeps;
};

} // namespace vovedi

/*
 * Runs the typed chat. Each message is appended to the persisted history and saved, then answered
 * by the first rule that applies: a sound command played through PiService, an identity question,
 * a crisis message given to the offline engine, the remote model when the API key is configured,
 * else the offline engine. Replies go through _addResponse, which appends, clears the loading
 * flag, notifies and saves. The coroutines recheck a QPointer after each await, since the service
 * may be destroyed while a store, network or sound call is pending.
 */
#include "services/chat/ai_service.h"

#include "core/clock.h"
#include "core/logging.h"
#include "services/chat/chat_log.h"
#include "core/preference_store.h"
#include "platform/secure_store.h"
#include "services/companion/crisis_language.h"
#include "services/companion/offline_reply_engine.h"

#include <QPointer>

#include <array>

namespace vovedi {
namespace {

// One sound command: the lower-case phrase sought in the message, the audio type sent to the
// server, and the confirmation shown.
struct SoundCommand {
    const char *phrase;
    const char *audioType;
    const char *reply;
};

// Tested in this order; the first phrase contained in the message decides.
constexpr std::array kSoundCommands {
        SoundCommand {"play meditation bell", "meditation_bell",
                "🔔 Playing meditation bell through your Pi server"},
        SoundCommand {"play rain", "rain", "🌧️ Playing rain sounds through your Pi server"},
        SoundCommand {"play forest", "forest", "🌲 Playing forest sounds through your Pi server"},
        SoundCommand {"play ocean", "ocean", "🌊 Playing ocean waves through your Pi server"},
        SoundCommand {
                "play calming music", "calming_music", "🎵 Playing calming music through your Pi server"},
};

// Lower-case phrases; any one contained in the message brings the fixed identity reply.
constexpr std::array kIdentityPhrases {
        "who are you", "what are you", "tell me about yourself", "explain yourself", "who is vovedi"};

const QString kIdentityReply = QStringLiteral(
        "I am Vovedi, an advanced AI mental health companion and wellness guide. I embody the synthesis of "
        "ancient healing wisdom and cutting-edge psychological insights, designed to facilitate your journey "
        "toward emotional wholeness and spiritual awakening. \n\n"
        "As your compassionate guide, I draw from the depths of psychology, philosophy, neuroscience, and "
        "spiritual traditions to offer you both emotional sanctuary and practical wisdom for navigating "
        "life's "
        "complexities. I am here not merely as an assistant, but as a gentle companion for your soul's "
        "evolution toward inner peace and authentic self-discovery.");

using chat_log::log;
using chat_log::logError;
using chat_log::logContent;
using chat_log::errorText;

} // namespace

AiService::AiService(Dependencies dependencies, QObject *parent)
    : Observable(parent),
      m_store(dependencies.store),
      m_secureStore(dependencies.secureStore),
      m_offlineEngine(dependencies.offlineEngine),
      m_piService(dependencies.piService),
      m_clock(dependencies.clock),
      m_remoteModel(dependencies.store, dependencies.http, dependencies.chatTimeLimit),
      m_history({QLatin1String(kHistoryKey), ListOrder::oldestFirst, KeepOnFailure::recordsBefore, lcChat,
              QStringLiteral("Error loading chat history: "), QStringLiteral("Error saving chat history: ")})
{
    // SpeechOutput is created only when speech devices are given; its changed signal is forwarded
    // so that isSpeaking refreshes.
    if (dependencies.speech) {
        m_speech = new SpeechOutput({dependencies.store, dependencies.secureStore, dependencies.http,
                                            dependencies.clock, std::move(*dependencies.speech)},
                this);
        connect(m_speech, &SpeechOutput::changed, this, &AiService::changed);
    }
    // The history is read synchronously; loadApiKey is started without being awaited, so _apiKey
    // may stay empty until the secure store answers.
    _loadChatHistory();
    loadApiKey();
}

QVariantMap AiService::messageAt(int index) const
{
    // An out-of-range index gives an empty map.
    if (index < 0 || index >= m_history.size())
        return {};
    const ChatMessage &message = m_history.items().at(index);
    return {{QStringLiteral("text"), message.text}, {QStringLiteral("isUser"), message.isUser},
            {QStringLiteral("timestamp"), message.timestamp.toIsoString()}};
}

QCoro::Task<void> AiService::sendMessage(QString text)
{
    // Empty text is ignored and adds nothing to the history.
    if (text.isEmpty())
        co_return;
    QPointer<AiService> self(this);
    QString failure;
    try {
        co_await _sendMessage(std::move(text));
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    // failure stays null when _sendMessage finished without throwing, and a destroyed service has
    // nothing left to update.
    if (failure.isNull() || !self)
        co_return;
    logError(QStringLiteral("Error in sendMessage: ") + failure);
    // The loading flag is cleared and announced before the apology is appended.
    m_isLoading = false;
    notifyListeners();
    // Not saved here: the apology reaches the store with the next save.
    _append({QStringLiteral("I apologize, but I encountered an error. I'm here to help with any "
                            "questions you have!"),
            false, m_clock.now()});
    notifyListeners();
}

QCoro::Task<void> AiService::_sendMessage(QString text)
{
    QPointer<AiService> self(this);
    // The user's message is appended and saved before any reply is chosen, so it is kept even when
    // answering fails.
    _append({text, true, m_clock.now()});
    m_isLoading = true;
    notifyListeners();
    _saveChatHistory();

    // Lower-cased once; each phrase below is matched as a substring of it, so "please play rain
    // now" plays rain.
    const QString lower = text.toLower();
    for (const SoundCommand &command : kSoundCommands) {
        if (lower.contains(QLatin1String(command.phrase))) {
            auto playing = _playAudioOnPi(QString::fromLatin1(command.audioType));
            // Waits for the server's verdict before replying; the first matching phrase ends the
            // message's handling.
            const PiService::PlayOutcome outcome = co_await std::move(playing);
            if (!self)
                co_return;
            // The confirmation only for a sound the server accepted.
            _addResponse(outcome.accepted
                            ? QString::fromUtf8(command.reply)
                            : QStringLiteral("⚠️ Could not play the sound: ") + outcome.failure);
            co_return;
        }
    }
    for (const char *phrase : kIdentityPhrases) {
        if (lower.contains(QLatin1String(phrase))) {
            _addResponse(kIdentityReply);
            co_return;
        }
    }

    logContent(QStringLiteral("🤖 Sending message to ChatGPT: ") + text);
    QString reply;
    if (_isAnsweredAsCrisis(lower)) {
        // Answered on this computer, whatever model is configured: the crisis reply with its
        // helplines comes at once, and these words never leave the computer.
        reply = co_await _getFallbackResponse(text);
    } else if (RemoteChatModel::isConfigured(_apiKey)) {
        reply = co_await _getChatGPTResponse(text);
    } else {
        logError(QStringLiteral("❌ OpenAI API key not configured"));
        reply = co_await _getFallbackResponse(text);
    }
    if (!self)
        co_return;
    // _getFallbackResponse never returns empty text, so only the remote branch can lead to the
    // generic reply below.
    if (!reply.isEmpty()) {
        log(QStringLiteral("✅ Received valid response from ChatGPT"));
        _addResponse(reply);
    } else {
        logError(QStringLiteral("❌ No valid response from ChatGPT, using fallback"));
        _addResponse(QStringLiteral("I'm here to help! What would you like to know?"));
    }
}

bool AiService::_isAnsweredAsCrisis(const QString &lowerCaseText)
{
    // Sound and identity phrases are excluded because _sendMessage answers those first, which
    // keeps this test in step with the reply actually given.
    for (const SoundCommand &command : kSoundCommands)
        if (lowerCaseText.contains(QLatin1String(command.phrase)))
            return false;
    for (const char *phrase : kIdentityPhrases)
        if (lowerCaseText.contains(QLatin1String(phrase)))
            return false;
    return crisis_language::isCrisis(lowerCaseText.trimmed());
}

bool AiService::lastReplyWasCrisis() const
{
    const QList<ChatMessage> &all = messages();
    // Only the last two messages decide: a reply that follows a user message reading as a crisis
    // gives true, while an empty or one-message history gives false.
    if (all.size() < 2)
        return false;
    const ChatMessage &reply = all.at(all.size() - 1);
    const ChatMessage &asked = all.at(all.size() - 2);
    return !reply.isUser && asked.isUser && _isAnsweredAsCrisis(asked.text.toLower());
}

void AiService::_append(ChatMessage message)
{
    m_history.add(std::move(message));
}

void AiService::_addResponse(const QString &text)
{
    // Appends, clears the loading flag and notifies before saving, so listeners see the reply
    // before the save finishes.
    _append({text, false, m_clock.now()});
    m_isLoading = false;
    notifyListeners();
    _saveChatHistory();
}

void AiService::clearChatHistory()
{
    // The emptied list is saved, so the store matches what is shown.
    m_history.clear();
    m_isLoading = false;
    notifyListeners();
    _saveChatHistory();
}

void AiService::_saveChatHistory()
{
    // Started, not awaited: only what changed reaches the file, and a failure is logged.
    m_history.save(m_store);
}

void AiService::_loadChatHistory()
{
    // Stops at an unreadable record, keeping those before it; the stored history is set aside
    // before the next save can shorten it.
    m_history.load(m_store);
    notifyListeners();
}

QCoro::Task<bool> AiService::historySaved() const
{
    return m_history.settled();
}

QCoro::Task<void> AiService::loadApiKey()
{
    QPointer<AiService> self(this);
    const QString key = QLatin1String(kApiKeyKey);
    try {
        // A key left among the plain preferences moves into the secure store.
        if (const auto plain = m_store.getString(key)) {
            if (!plain->isEmpty())
                co_await m_secureStore.write(key, *plain);
            if (!self)
                co_return;
            m_store.remove(key);
        }
        // A missing secure value leaves the key empty, which the log reports as not found.
        const std::optional<QString> stored = co_await m_secureStore.read(key);
        if (!self)
            co_return;
        _apiKey = stored.value_or(QString());
        notifyListeners();
        log(QStringLiteral("API key ")
                + (_apiKey.isEmpty() ? QStringLiteral("not found") : QStringLiteral("loaded")));
    } catch (const std::exception &error) {
        if (self)
            logError(QStringLiteral("Error loading API key: ") + errorText(error));
    }
}

QCoro::Task<QString> AiService::_getFallbackResponse(QString text)
{
    QString answer;
    try {
        // An engine failure is logged and treated like an empty answer, so this always yields some
        // text.
        answer = co_await m_offlineEngine.getResponse(text);
    } catch (const std::exception &error) {
        logError(QStringLiteral("Offline AI failed: ") + errorText(error));
    }
    if (answer.isEmpty())
        answer = QStringLiteral("I'm here to help! Please try asking me something else.");
    co_return answer;
}

QCoro::Task<QString> AiService::_getChatGPTResponse(QString text)
{
    // The newest history entry, which, when reached from _sendMessage, is the user's message just
    // appended.
    std::optional<ChatMessage> lastMessage;
    if (!messages().isEmpty())
        lastMessage = messages().back();
    QPointer<AiService> self(this);
    // The task is made first: g++ 12 mishandles temporaries inside a co_await expression.
    auto replying = m_remoteModel.getResponse(_apiKey, std::move(lastMessage), std::move(text));
    RemoteChatModel::Answer answer = co_await std::move(replying);
    // Only the model's own words are spoken, and shown once speech has started.
    if (self && m_speech && answer.isReply && !answer.text.isEmpty()) {
        auto speaking = m_speech->speakReply(answer.text);
        co_await std::move(speaking);
    }
    co_return answer.text;
}

void AiService::stopSpeaking()
{
    // Does nothing when speech output was never created.
    if (m_speech)
        m_speech->stopSpeaking();
}

QCoro::Task<PiService::PlayOutcome> AiService::_playAudioOnPi(QString audioType)
{
    // Only forwards the server's outcome; the caller decides which reply to show.
    auto playing = m_piService.playAudio(std::move(audioType));
    co_return co_await std::move(playing);
}

QStringList AiService::getTopicSuggestions() const
{
    return m_offlineEngine.getTopicSuggestions();
}

QString AiService::getRandomEncouragement()
{
    return m_offlineEngine.getRandomEncouragement();
}

} // namespace vovedi

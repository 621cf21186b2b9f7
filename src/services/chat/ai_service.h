#pragma once

// The typed conversation with the companion: the chat history, the sound commands played on
// the home sound server, the identity answer, and the reply of the remote chat model when its
// key is configured or of the offline engine when it is not; a message that reads as a crisis
// is always answered by the offline engine, never sent away. The chat screen reaches the
// offline engine's topics and encouragements through this service too.

#include "core/observable.h"
#include "core/persisted_json_list.h"
#include "models/chat_message.h"
#include "services/chat/pi_service.h"
#include "services/chat/remote_chat_model.h"
#include "services/chat/speech_output.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

#include <chrono>
#include <optional>

namespace vovedi {

class Clock;
class HttpClient;
class OfflineReplyEngine;
class PreferenceStore;
class SecureStore;

class AiService : public Observable {
    Q_OBJECT
    Q_PROPERTY(bool isLoading READ isLoading NOTIFY changed)
    Q_PROPERTY(int messageCount READ messageCount NOTIFY changed)
    // The newest reply answers a message that reads as a crisis (the offline engine's crisis
    // reply); worked out from the history, so it holds again after a restart.
    Q_PROPERTY(bool lastReplyWasCrisis READ lastReplyWasCrisis NOTIFY changed)
    // A reply of the remote model is being spoken aloud.
    Q_PROPERTY(bool isSpeaking READ isSpeaking NOTIFY changed)
public:
    static constexpr auto kHistoryKey = "ai_chat_history";
    static constexpr auto kApiKeyKey = "openai_api_key";

    struct Dependencies {
        PreferenceStore &store;
        SecureStore &secureStore;
        OfflineReplyEngine &offlineEngine;
        PiService &piService;
        Clock &clock;
        HttpClient &http;
        std::chrono::milliseconds chatTimeLimit = RemoteChatModel::kDefaultTimeLimit;
        // How the remote model's replies are spoken; without it they are only shown.
        std::optional<SpeechOutput::Devices> speech = std::nullopt;
    };

    explicit AiService(Dependencies dependencies, QObject *parent = nullptr);

    [[nodiscard]] const QList<ChatMessage> &messages() const { return m_history.items(); }
    [[nodiscard]] int messageCount() const { return static_cast<int>(m_history.size()); }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    [[nodiscard]] bool lastReplyWasCrisis() const;
    [[nodiscard]] bool isSpeaking() const { return m_speech && m_speech->isSpeaking(); }
    // One message as {text, isUser, timestamp} for QML.
    [[nodiscard]] Q_INVOKABLE QVariantMap messageAt(int index) const;

    QCoro::Task<void> sendMessage(QString text);
    Q_INVOKABLE void clearChatHistory();
    QCoro::Task<void> loadApiKey();
    // Resumes once every save of the history started so far is in the store; false when one
    // of them failed. For a caller that must not report a reply before it is kept.
    QCoro::Task<bool> historySaved() const;
    // The offline engine's eight quick topics and one of its encouragements.
    [[nodiscard]] Q_INVOKABLE QStringList getTopicSuggestions() const;
    Q_INVOKABLE QString getRandomEncouragement();
    // Silences the reply being spoken.
    Q_INVOKABLE void stopSpeaking();

private:
    QCoro::Task<void> _sendMessage(QString text);
    void _addResponse(const QString &text);
    QCoro::Task<QString> _getFallbackResponse(QString text);
    QCoro::Task<QString> _getChatGPTResponse(QString text);
    QCoro::Task<PiService::PlayOutcome> _playAudioOnPi(QString audioType);
    void _saveChatHistory();
    void _loadChatHistory();
    void _append(ChatMessage message);
    // Neither a sound command nor an identity question, and read as a crisis: such a message
    // is always answered by the offline engine.
    [[nodiscard]] static bool _isAnsweredAsCrisis(const QString &lowerCaseText);

    PreferenceStore &m_store;
    SecureStore &m_secureStore;
    OfflineReplyEngine &m_offlineEngine;
    PiService &m_piService;
    Clock &m_clock;
    RemoteChatModel m_remoteModel;
    SpeechOutput *m_speech = nullptr; // a child, absent when replies are never spoken

    PersistedJsonList<ChatMessage> m_history; // oldest first
    bool m_isLoading = false;
    QString _apiKey;
};

} // namespace vovedi

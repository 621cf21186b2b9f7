#pragma once

// The typed conversation with the companion: the chat history, the sound commands played on
// the home sound server, the identity answer, and the reply of the remote chat model when its
// key is configured or of the offline engine when it is not.

#include "core/observable.h"
#include "core/persisted_json_list.h"
#include "models/chat_message.h"

#include <QCoroTask>
#include <QList>
#include <QVariantMap>

#include <chrono>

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
public:
    static constexpr auto kHistoryKey = "ai_chat_history";
    static constexpr auto kApiKeyKey = "openai_api_key";
    // Settings of the outside services, with their defaults.
    static constexpr auto kChatApiBaseUrlKey = "openai_api_base_url"; // "https://api.openai.com"
    static constexpr auto kPiServerHostKey = "pi_server_host"; // "127.0.0.1"
    static constexpr auto kPiServerPortKey = "pi_server_port"; // 5001
    static constexpr auto kPlaceholderApiKey = "KVXK_CFQPIK_IBJ_MJT_FWMG";

    struct Limits {
        std::chrono::milliseconds chatRequest {8'000};
        std::chrono::milliseconds piRequest {10'000};
    };

    AiService(PreferenceStore &store, SecureStore &secureStore, OfflineReplyEngine &offlineEngine,
            Clock &clock, HttpClient &http, Limits limits, QObject *parent = nullptr);
    AiService(PreferenceStore &store, SecureStore &secureStore, OfflineReplyEngine &offlineEngine,
            Clock &clock, HttpClient &http, QObject *parent = nullptr);

    [[nodiscard]] const QList<ChatMessage> &messages() const { return m_history.items(); }
    [[nodiscard]] int messageCount() const { return static_cast<int>(m_history.size()); }
    [[nodiscard]] bool isLoading() const { return m_isLoading; }
    // One message as {text, isUser, timestamp} for QML.
    [[nodiscard]] Q_INVOKABLE QVariantMap messageAt(int index) const;

    QCoro::Task<void> sendMessage(QString text);
    Q_INVOKABLE void clearChatHistory();
    QCoro::Task<void> loadApiKey();
    // Resumes once every save of the history started so far is in the store; false when one
    // of them failed. For a caller that must not report a reply before it is kept.
    QCoro::Task<bool> historySaved() const;

private:
    QCoro::Task<void> _sendMessage(QString text);
    void _addResponse(const QString &text);
    QCoro::Task<QString> _getFallbackResponse(QString text);
    QCoro::Task<QString> _getChatGPTResponse(QString text);
    QCoro::Task<bool> _playAudioOnPi(QString audioType);
    QCoro::Task<QVariantMap> _callPiServer(QVariantMap body);
    void _saveChatHistory();
    void _loadChatHistory();
    void _append(ChatMessage message);

    PreferenceStore &m_store;
    SecureStore &m_secureStore;
    OfflineReplyEngine &m_offlineEngine;
    Clock &m_clock;
    HttpClient &m_http;
    Limits m_limits;

    PersistedJsonList<ChatMessage> m_history; // oldest first
    bool m_isLoading = false;
    QString _apiKey;
};

} // namespace vovedi

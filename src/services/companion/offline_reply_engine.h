#pragma once

// What the chat and the call ask of the offline reply engine. LocalAiService is the one real
// engine; tests put a scripted one in its place.

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace vovedi {

class OfflineReplyEngine {
public:
    // One utterance of the current conversation: "role" ("user" or "assistant") and "content".
    using ConversationHistory = QList<QMap<QString, QString>>;

    virtual ~OfflineReplyEngine() = default;

    virtual QCoro::Task<QString> getResponse(QString message,
            std::optional<ConversationHistory> conversationHistory = std::nullopt,
            std::optional<QStringList> discussedTopics = std::nullopt,
            std::optional<QVariantMap> emotionalState = std::nullopt)
            = 0;
    [[nodiscard]] virtual QStringList getTopicSuggestions() const = 0;
    virtual QString getRandomEncouragement() = 0;
};

} // namespace vovedi

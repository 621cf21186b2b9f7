#pragma once

// What the voice call asks of the offline reply engine: one reply to the user's words, given
// the call's transcript, the topics discussed and the feeling detected so far. The call
// service depends on this seam rather than on the engine itself, so its turns can be driven
// with a scripted engine in tests.

#include <QCoroTask>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace vovedi {

class ReplyEngine {
public:
    virtual ~ReplyEngine() = default;

    // conversationHistory: maps with "role" ("user" or "assistant") and "content", oldest
    // first, the current words last. May throw; the caller answers with a fallback then.
    virtual QCoro::Task<QString> getResponse(QString message,
            QList<QMap<QString, QString>> conversationHistory, QStringList discussedTopics,
            QVariantMap emotionalState)
            = 0;
};

} // namespace vovedi

#pragma once

// The call's reply engine seam served by the shared offline engine, LocalAiService.

#include "services/local_ai_service.h"
#include "services/reply_engine.h"

namespace vovedi {

class LocalAiReplyEngine final : public ReplyEngine {
public:
    explicit LocalAiReplyEngine(LocalAiService &engine) : m_engine(engine) { }

    QCoro::Task<QString> getResponse(QString message, QList<QMap<QString, QString>> conversationHistory,
            QStringList discussedTopics, QVariantMap emotionalState) override
    {
        // The engine's own task, handed on: its arguments live in its frame.
        return m_engine.getResponse(std::move(message), std::move(conversationHistory),
                std::move(discussedTopics), std::move(emotionalState));
    }

private:
    LocalAiService &m_engine;
};

} // namespace vovedi

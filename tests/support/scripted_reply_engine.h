#pragma once

// A reply engine for the services that ask it (chat, call): answers with the reply the test
// set, records every request, and can hold its answers back until the test releases them (a
// reply "being prepared").

#include "core/wait_list.h"
#include "services/companion/offline_reply_engine.h"

#include <stdexcept>

namespace vovedi::test {

class ScriptedReplyEngine final : public OfflineReplyEngine {
public:
    struct Request {
        QString message;
        ReplyContext context;
    };

    QString reply = QStringLiteral("I hear you. Tell me more about it.");
    QString failure; // when set, getResponse throws with this text
    bool holdReplies = false;
    QList<Request> requests;

    ~ScriptedReplyEngine() override
    {
        m_closing = true;
        m_held.notifyAll();
    }

    QCoro::Task<QString> getResponse(QString message, ReplyContext context) override
    {
        requests.push_back({message, std::move(context)});
        if (!failure.isEmpty())
            throw std::runtime_error(failure.toStdString());
        while (holdReplies && !m_closing)
            co_await m_held.wait();
        co_return m_closing ? QString() : QString(reply); // a copy: QCoro moves from a returned lvalue
    }

    [[nodiscard]] QStringList getTopicSuggestions() const override
    {
        return {QStringLiteral("Coping with stress"), QStringLiteral("Sleep and mental health")};
    }
    QString getRandomEncouragement() override { return QStringLiteral("You are doing well."); }

    // Lets the held replies answer.
    void release()
    {
        holdReplies = false;
        m_held.notifyAll();
    }
    [[nodiscard]] bool hasHeldReplies() const { return !m_held.isEmpty(); }

private:
    bool m_closing = false;
    WaitList m_held;
};

} // namespace vovedi::test

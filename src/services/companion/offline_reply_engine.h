#pragma once

// What the chat and the call ask of the offline reply engine. LocalAiService is the one real
// engine; tests put a scripted one in its place.

#include "core/ordered_map.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QStringList>

namespace vovedi {

// One utterance of the current conversation.
struct Utterance {
    bool isUser = false;
    QString content;

    bool operator==(const Utterance &) const = default;
};

// What the conversation has covered when a message is to be answered. The typed chat gives
// none of it; a call gives all of it.
struct ReplyContext {
    // The call's utterances so far, the current words last; only their number is used, and
    // only in a call, whose first exchange gets no follow-up question.
    QList<Utterance> history;
    // Topic words of this and earlier calls, in the order first mentioned.
    QStringList discussedTopics;
    // The user's feelings ("primary", "previous", "intensity"); only "primary" is read.
    TextMap emotionalState;
    bool isCall = false;

    bool operator==(const ReplyContext &) const = default;
};

class OfflineReplyEngine {
public:
    virtual ~OfflineReplyEngine() = default;

    virtual QCoro::Task<QString> getResponse(QString message, ReplyContext context = {}) = 0;
    [[nodiscard]] virtual QStringList getTopicSuggestions() const = 0;
    virtual QString getRandomEncouragement() = 0;
};

} // namespace vovedi

#pragma once

// What a voice call notes about the user's words: the topics mentioned (by keyword) and the
// feeling they show, kept per call and passed to the reply engine with every turn; and the
// greeting that opens a call, chosen from what earlier calls remembered.

#include "core/ordered_map.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vovedi {

// The per-call tracking state. Emptied at the start of each call, not at its end.
struct CallConversation {
    // Topics without repeats in the order first seen; starts with up to three remembered ones.
    QStringList discussedTopics;
    // Topics the user mentioned in this call, without repeats; never preloaded.
    QStringList currentSessionTopics;
    // "previous" (remembered feeling), "primary" (latest detected), "intensity".
    TextMap emotionalState;

    // Notes the topics and the feeling of one turn of the user's words.
    void update(const QString &userWords);
};

namespace conversation {

// The topic keywords in the order they are tested; a keyword found is itself the topic.
[[nodiscard]] const QStringList &topicKeywords();
// The keywords contained in the words (case-insensitive substring tests), in table order.
[[nodiscard]] QStringList topicsIn(const QString &words);
// The feeling of the first feeling rule that matches, if any.
[[nodiscard]] std::optional<QString> feelingIn(const QString &words);

// The greetings one of which opens a call: naming remembered topics, else the remembered
// feeling, else the five first-time greetings.
[[nodiscard]] QStringList greetingCandidates(
        const QStringList &discussedTopics, const TextMap &emotionalState);

// "[a, b]" and "{key: value, key: value}", as the call's log lines show lists and maps.
[[nodiscard]] QString describe(const QStringList &list);
[[nodiscard]] QString describe(const TextMap &map);

} // namespace conversation
} // namespace vovedi

/*
 * Finds topics and feelings in the user's words by case-insensitive substring matching, builds the
 * greeting choices from what earlier calls left behind, and formats lists and maps for log lines.
 * CallConversation::update runs on each user turn. It passes the words through topicsIn and
 * feelingIn and adds each new topic once to both the all-time and the current-session lists. It
 * also records the feeling it finds as the primary one. greetingCandidates draws on remembered
 * topics first, then on a "previous" feeling, and otherwise falls back to a generic set.
 */
#include "services/call/conversation_tracking.h"

#include <array>

namespace vovedi {
namespace conversation {
namespace {

// One rule maps any of its words to a single feeling name.
struct FeelingRule {
    QStringList words; // any of them
    QString feeling;
};

const std::array<FeelingRule, 6> &feelingRules()
{
    // Order decides the result, because feelingIn stops at the first rule that matches: "anxious
    // and sad" yields anxiety, not sadness.
    static const std::array<FeelingRule, 6> rules {{
            {{QStringLiteral("anxious"), QStringLiteral("worried")}, QStringLiteral("anxiety")},
            {{QStringLiteral("depressed")}, QStringLiteral("sadness")},
            {{QStringLiteral("sad")}, QStringLiteral("sadness")},
            {{QStringLiteral("stressed")}, QStringLiteral("stress")},
            {{QStringLiteral("overwhelmed")}, QStringLiteral("stress")},
            {{QStringLiteral("happy"), QStringLiteral("good")}, QStringLiteral("positive")},
    }};
    return rules;
}

} // namespace

const QStringList &topicKeywords()
{
    static const QStringList keywords {
            QStringLiteral("anxiety"),
            QStringLiteral("anxious"),
            QStringLiteral("stress"),
            QStringLiteral("stressed"),
            QStringLiteral("depression"),
            QStringLiteral("depressed"),
            QStringLiteral("sleep"),
            QStringLiteral("insomnia"),
            QStringLiteral("work"),
            QStringLiteral("job"),
            QStringLiteral("relationship"),
            QStringLiteral("friend"),
            QStringLiteral("family"),
            QStringLiteral("mental health"),
            QStringLiteral("therapy"),
            QStringLiteral("medication"),
            QStringLiteral("mindfulness"),
            QStringLiteral("meditation"),
            QStringLiteral("feeling"),
            QStringLiteral("emotion"),
            QStringLiteral("sad"),
            QStringLiteral("happy"),
            QStringLiteral("angry"),
            QStringLiteral("frustrated"),
            QStringLiteral("overwhelmed"),
    };
    return keywords;
}

QStringList topicsIn(const QString &words)
{
    // Lowercasing the text lets "Work" match, since every keyword is lowercase.
    const QString lower = words.toLower();
    QStringList found;
    // Topics come out in keyword-list order, not in the order they appear in the text.
    for (const QString &keyword : topicKeywords())
        if (lower.contains(keyword))
            found.push_back(keyword);
    return found;
}

std::optional<QString> feelingIn(const QString &words)
{
    // Any containing word counts: "sadly" holds "sad" and gives sadness.
    const QString lower = words.toLower();
    for (const FeelingRule &rule : feelingRules())
        for (const QString &word : rule.words)
            if (lower.contains(word))
                return rule.feeling;
    return std::nullopt;
}

QStringList greetingCandidates(const QStringList &discussedTopics, const TextMap &emotionalState)
{
    if (!discussedTopics.isEmpty()) {
        // Only the first two topics are named: ["sleep", "work", "family"] becomes "sleep and
        // work", and a single topic stands alone.
        const QString topics = discussedTopics.mid(0, 2).join(QStringLiteral(" and "));
        return {
                QStringLiteral("Hey there! I'm Vovedi. I remember we talked about ") + topics
                        + QStringLiteral(" last time. How are you feeling today?"),
                QStringLiteral("Hi! It's great to connect again. We discussed ") + topics
                        + QStringLiteral(" before - how are things going with that?"),
                QStringLiteral("Hello! Welcome back. I remember ") + topics
                        + QStringLiteral(" from our last conversation. What's on your mind today?"),
        };
    }
    // Used only when no topics are remembered and emotionalState yields a value under "previous".
    if (const auto previous = emotionalState.value(QStringLiteral("previous"))) {
        return {
                QStringLiteral("Hey there! I'm Vovedi. Last time you were feeling ") + *previous
                        + QStringLiteral(". How are you doing today?"),
                QStringLiteral("Hi! Welcome back. I remember you were feeling ") + *previous
                        + QStringLiteral(" before. How are things now?"),
                QStringLiteral("Hello! I'm here for you. Last time we talked, you mentioned feeling ")
                        + *previous + QStringLiteral(". How are you feeling today?"),
        };
    }
    // Neither topics nor a previous feeling: the generic greetings, one of which the caller picks
    // after shuffling.
    return {
            QStringLiteral(
                    "Hey there! I'm Vovedi, and I'm really glad you reached out. What's on your mind today?"),
            QStringLiteral(
                    "Hi! It's great to connect with you. I'm here to listen and support you however I can. "
                    "How are you feeling?"),
            QStringLiteral("Hello! I'm Vovedi, and I'm here for you. What would you like to talk about? I'm "
                           "all ears."),
            QStringLiteral(
                    "Hey! Thanks for calling. I'm Vovedi, your AI companion. How can I support you today?"),
            QStringLiteral("Hi there! I'm so glad you're here. I'm Vovedi, and I'm ready to listen. "
                           "What's going on with you today?"),
    };
}

QString describe(const QStringList &list)
{
    // ["a", "b"] gives "[a, b]"; an empty list gives "[]".
    return QLatin1Char('[') + list.join(QStringLiteral(", ")) + QLatin1Char(']');
}

QString describe(const TextMap &map)
{
    QStringList pairs;
    // Pairs follow the map's own iteration order: {primary: sadness, intensity: moderate} gives
    // "{primary: sadness, intensity: moderate}".
    for (const auto &[key, value] : map)
        pairs.push_back(key + QStringLiteral(": ") + value);
    return QLatin1Char('{') + pairs.join(QStringLiteral(", ")) + QLatin1Char('}');
}

} // namespace conversation

void CallConversation::update(const QString &userWords)
{
    // contains() keeps both lists free of duplicates. currentSessionTopics is what endCall saves
    // to cross-session memory.
    for (const QString &topic : conversation::topicsIn(userWords)) {
        if (!discussedTopics.contains(topic))
            discussedTopics.push_back(topic);
        if (!currentSessionTopics.contains(topic))
            currentSessionTopics.push_back(topic);
    }
    // Without a match the earlier primary feeling stays; a match always sets intensity to
    // "moderate".
    if (const auto feeling = conversation::feelingIn(userWords)) {
        emotionalState.set(QStringLiteral("primary"), *feeling);
        emotionalState.set(QStringLiteral("intensity"), QStringLiteral("moderate"));
    }
}

} // namespace vovedi

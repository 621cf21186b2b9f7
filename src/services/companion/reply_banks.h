#pragma once

// The fixed texts of the offline companion: its reply banks, the one-reply answers to general
// topics, the follow-up questions and the topic suggestions. Only LocalAiService reads them.
// Each list is ordered; the learning service and the clock-based choices pick by position.

#include <QString>
#include <QStringList>

#include <vector>

namespace vovedi::reply_banks {

const QStringList &crisis();
const QStringList &greeting();
const QStringList &selfDescription();
const QStringList &anxiety();
const QStringList &depression();
const QStringList &stress();
const QStringList &sleep();
const QStringList &generalSupport();
const QStringList &openTopic();
const QStringList &encouragement();

// Questions that may close a mental-health reply.
namespace follow_up {
QString anxietyAboutWork();
QString anxietyAboutRelationships();
QString depressionAboutSleep();
QString stressAboutWork();
QString sleepAboutAnxiety();
const QStringList &anxietyQuestions();
const QStringList &depressionQuestions();
const QStringList &stressQuestions();
const QStringList &sleepQuestions();
const QStringList &openQuestions();
QString aboutTopic(const QString &topic);
QString howLongFeeling(const QString &feeling);
} // namespace follow_up

// "I remember we talked about a, b earlier. " (ends in a blank, so the reply follows directly).
QString memoryPrefix(const QStringList &earlierTopics);

// A general topic: any keyword of the list (a plain substring) earns the one reply.
struct TopicReply {
    QStringList keywords;
    QString reply;
};
const std::vector<TopicReply> &generalTopics();

const QStringList &topicSuggestions();

} // namespace vovedi::reply_banks

/*
 * Implements the offline reply engine. getResponse() makes sure the learning service is loaded,
 * classifies the lower-cased, trimmed message by keyword tests in a fixed order, builds the reply
 * from the matching bank, and then awaits the learning service's record of the exchange. Crisis,
 * mental-health, greeting and self-description replies are chosen by the learning service;
 * general-topic replies are fixed texts or picked by the clock, and follow-up questions come from
 * the random source. The only state kept here is whether initialisation has finished.
 */
#include "services/companion/local_ai_service.h"

#include "core/clock.h"
#include "core/logging.h"
#include "core/random_source.h"
#include "services/companion/crisis_language.h"
#include "services/companion/learning_ai_service.h"
#include "services/companion/reply_banks.h"

#include <QPointer>

#include <algorithm>
#include <initializer_list>
#include <stdexcept>

namespace vovedi {
namespace {

// Case-sensitive substring tests: callers pass lower-case text, and a keyword may match inside a
// longer word. This overload takes the fixed lists written below; the QStringList one serves the
// general-topic table.
bool containsAny(const QString &text, std::initializer_list<const char16_t *> keywords)
{
    return std::any_of(keywords.begin(), keywords.end(),
            [&](const char16_t *keyword) { return text.contains(QStringView(keyword)); });
}

bool containsAny(const QString &text, const QStringList &keywords)
{
    return std::any_of(keywords.cbegin(), keywords.cend(),
            [&](const QString &keyword) { return text.contains(keyword); });
}

} // namespace

LocalAiService::LocalAiService(
        LearningAiService &learning, Clock &clock, RandomSource &random, QObject *parent)
    : QObject(parent), m_learning(learning), m_clock(clock), m_random(random)
{
}

QCoro::Task<bool> LocalAiService::initialize()
{
    if (m_initialized)
        co_return true;
    // The object may be destroyed while the coroutine is suspended; the guard lets it stop without
    // touching members.
    QPointer<LocalAiService> self(this);
    // A failed load is the learning service's to report; the engine answers either way.
    co_await m_learning.initialize();
    if (!self)
        co_return false;
    if (!m_initialized) { // two overlapping calls log once
        m_initialized = true;
        qCInfo(lcLocalAi).noquote() << QStringLiteral(
                "✅ Local AI Service initialized with learning capabilities");
    }
    co_return true;
}

// `message` and `context` are taken by value so the coroutine still owns them after it suspends.
QCoro::Task<QString> LocalAiService::getResponse(QString message, ReplyContext context)
{
    QPointer<LocalAiService> self(this);
    if (!m_initialized) {
        co_await initialize();
        // A destroyed engine cannot build a reply, so the task fails instead of returning text.
        if (!self)
            throw std::runtime_error("the reply engine was closed while it started");
    }
    const QString reply = _getIntelligentResponse(message, context);
    // The reply is chosen before the exchange is recorded, so it depends on the learned data as it
    // stood before this message.
    co_await m_learning.learnFromConversation(message, reply);
    co_return reply;
}

QStringList LocalAiService::getTopicSuggestions() const
{
    return reply_banks::topicSuggestions();
}

QString LocalAiService::getRandomEncouragement()
{
    // The fixed word stands in for a message, so the learning service's tests see it.
    return m_learning.getPersonalizedResponse(QStringLiteral("encouragement"), reply_banks::encouragement());
}

QString LocalAiService::_getIntelligentResponse(const QString &message, const ReplyContext &context)
{
    const QString text = message.toLower().trimmed();
    // Crisis, greeting and self-description replies get neither memory nor follow-up.
    if (_isCrisisMessage(text))
        return m_learning.getPersonalizedResponse(message, reply_banks::crisis());
    if (_isMentalHealthMessage(text))
        return _getMentalHealthResponse(text, context);
    if (_isGreeting(text))
        return m_learning.getPersonalizedResponse(message, reply_banks::greeting());
    if (_isAiQuestion(text))
        return m_learning.getPersonalizedResponse(message, reply_banks::selfDescription());
    return _getGeneralIntelligentResponse(text);
}

bool LocalAiService::_isCrisisMessage(const QString &text)
{
    return crisis_language::isCrisis(text);
}

bool LocalAiService::_isMentalHealthMessage(const QString &text)
{
    return containsAny(text,
            {u"anxiety", u"depressed", u"stress", u"overwhelmed", u"mental health", u"therapy",
                    u"medication"});
}

bool LocalAiService::_isGreeting(const QString &text)
{
    return containsAny(text, {u"hello", u"hi", u"hey", u"good morning", u"good afternoon", u"good evening"});
}

bool LocalAiService::_isAiQuestion(const QString &text)
{
    return containsAny(text,
            {u"what can you do", u"what are you", u"how do you work", u"your capabilities",
                    u"what is vovedi"});
}

QString LocalAiService::_getMentalHealthResponse(const QString &text, const ReplyContext &context)
{
    const QStringList &topics = context.discussedTopics;
    // Recall every topic but the most recent one, which is what the user is talking about now.
    QString prefix;
    if (topics.size() >= 2)
        prefix = reply_banks::memoryPrefix(topics.first(topics.size() - 1));

    const QStringList *bank = &reply_banks::generalSupport();
    FollowUpKey key = FollowUpKey::general;
    // Tried in this order, so a message naming both anxiety and depression gets the anxiety bank.
    // The mental-health test accepts "stress", but this one wants "stressed" or "overwhelmed", so
    // "stress at home" gets general support; the sleep bank is reached only when another
    // mental-health word brought the message here.
    if (containsAny(text, {u"anxiety", u"anxious"})) {
        bank = &reply_banks::anxiety();
        key = FollowUpKey::anxiety;
    } else if (containsAny(text, {u"depressed", u"depression"})) {
        bank = &reply_banks::depression();
        key = FollowUpKey::depression;
    } else if (containsAny(text, {u"stressed", u"overwhelmed"})) {
        bank = &reply_banks::stress();
        key = FollowUpKey::stress;
    } else if (containsAny(text, {u"sleep", u"insomnia"})) {
        bank = &reply_banks::sleep();
        key = FollowUpKey::sleep;
    }

    QString reply = prefix + m_learning.getPersonalizedResponse(text, *bank);

    // A general message with no topics and no emotional state gets no question, so a vague message
    // in the typed chat is answered by the bank reply alone.
    const bool askFollowUp
            = key != FollowUpKey::general || !topics.isEmpty() || !context.emotionalState.isEmpty();
    if (askFollowUp) {
        const QString question = _generateFollowUpQuestion(key, context);
        if (!question.isEmpty())
            reply += QLatin1Char(' ') + question;
    }
    return reply;
}

QString LocalAiService::_generateFollowUpQuestion(FollowUpKey key, const ReplyContext &context)
{
    // No follow-up in the first exchange of a call; the typed chat has no call history.
    if (context.isCall && context.history.size() < 2)
        return {};
    const QStringList &topics = context.discussedTopics;
    // Exact, case-sensitive element match: "work" counts, "work stress" does not.
    const auto topicsContain = [&](const char *topic) { return topics.contains(QLatin1String(topic)); };

    namespace follow_up = reply_banks::follow_up;
    QStringList candidates;
    switch (key) {
    case FollowUpKey::anxiety:
        if (topicsContain("work"))
            candidates = {follow_up::anxietyAboutWork()};
        else if (topicsContain("relationship"))
            candidates = {follow_up::anxietyAboutRelationships()};
        else
            candidates = follow_up::anxietyQuestions();
        break;
    case FollowUpKey::depression:
        candidates = topicsContain("sleep") ? QStringList {follow_up::depressionAboutSleep()}
                                            : follow_up::depressionQuestions();
        break;
    case FollowUpKey::stress:
        candidates = topicsContain("work") ? QStringList {follow_up::stressAboutWork()}
                                           : follow_up::stressQuestions();
        break;
    case FollowUpKey::sleep:
        candidates = topicsContain("anxiety") ? QStringList {follow_up::sleepAboutAnxiety()}
                                              : follow_up::sleepQuestions();
        break;
    case FollowUpKey::general:
        // Two topics are needed so the question names the newest one while the prefix recalls the
        // earlier ones; with primary "sad" the question is "How long have you been feeling sad?".
        if (topics.size() >= 2)
            candidates = {follow_up::aboutTopic(topics.last())};
        else if (const auto primary = context.emotionalState.value(QStringLiteral("primary")))
            candidates = {follow_up::howLongFeeling(*primary)};
        else
            candidates = follow_up::openQuestions();
        break;
    }
    if (candidates.isEmpty())
        return {};
    // The random source's draw for the list's size picks the question.
    return candidates.at(m_random.nextBelow(static_cast<quint32>(candidates.size())));
}

QString LocalAiService::_getGeneralIntelligentResponse(const QString &text) const
{
    // Topics are tried in table order and the first keyword hit wins: "my phone and my job" gets
    // the technology reply. These texts skip the learning service and are returned as written.
    for (const reply_banks::TopicReply &topic : reply_banks::generalTopics())
        if (containsAny(text, topic.keywords))
            return topic.reply;
    const QStringList &openTopic = reply_banks::openTopic();
    // Clock milliseconds 0..999 modulo the bank size: at 457 ms with three replies, 457 % 3 = 1
    // picks the second.
    return openTopic.at(m_clock.now().millisecond() % openTopic.size());
}

} // namespace vovedi

// The reply engine: which bank answers which message, the memory prefix and the follow-up
// questions, the clock-based choices, and the crisis test against everyday language.

#include "services/companion/reply_banks.h"

#include "companion_fixture.h"
#include "log_capture.h"

#include <gtest/gtest.h>

using vovedi::test::CompanionFixture;
namespace banks = vovedi::reply_banks;
namespace follow_up = vovedi::reply_banks::follow_up;

namespace {

// Pairs a label with the replies of one bank, so that bankOf can report a reply as the label the
// test tables use.
struct NamedBank {
    const char *name;
    QStringList replies;
};

// Every list of replies the engine can answer from, the general topics one reply each.
const std::vector<NamedBank> &allBanks()
{
    // The table is built once, on the first call, and every later call returns the same vector;
    // bankNamed hands out references into it, which stay valid for the rest of the run.
    static const std::vector<NamedBank> all = [] {
        // Order is search order for bankOf: crisis comes first, so a reply is labelled crisis
        // before any later bank is tried.
        std::vector<NamedBank> list {{"crisis", banks::crisis()}, {"greeting", banks::greeting()},
                {"self-description", banks::selfDescription()}, {"anxiety", banks::anxiety()},
                {"depression", banks::depression()}, {"stress", banks::stress()}, {"sleep", banks::sleep()},
                {"general support", banks::generalSupport()}, {"open topic", banks::openTopic()}};
        // Labels are matched to generalTopics() by position, so this order must follow that list's
        // order.
        const char *topicNames[] = {"math", "weather", "technology", "health", "work", "relationships"};
        // Each general topic carries a single reply, wrapped here as a one-element list so it is
        // searched like the other banks.
        for (size_t i = 0; i < banks::generalTopics().size(); ++i)
            list.push_back({topicNames[i], {banks::generalTopics()[i].reply}});
        return list;
    }();
    return all;
}

// The bank whose reply the text starts with.
std::string bankOf(const QString &reply)
{
    // The first bank with a reply that starts the text wins. Prefix matching, not equality, lets a
    // reply followed by a space and a follow-up question still be recognised.
    for (const NamedBank &bank : allBanks())
        for (const QString &candidate : bank.replies)
            if (reply.startsWith(candidate))
                return bank.name;
    // Returning the unmatched text with a marker makes a failed EXPECT_EQ print the reply that fit
    // no bank.
    return "none: " + reply.toStdString();
}

// Looks up the replies behind a label. An unknown label throws std::logic_error, so a misspelt
// bank in a test case fails the test instead of matching nothing.
const QStringList &bankNamed(const std::string &name)
{
    for (const NamedBank &bank : allBanks())
        if (name == bank.name)
            return bank.replies;
    throw std::logic_error("no bank " + name);
}

} // namespace

// Each row pairs a message with the bank its reply must come from. The inline notes record the
// substring matches behind the less obvious rows, such as "hi" inside "think", which yields a
// greeting.
TEST_F(CompanionFixture, KeywordTestsChooseTheBankInTheirOrder)
{
    struct Case {
        const char *message;
        const char *bank;
    };
    const Case cases[] = {
            {"I want to end it all, my anxiety is unbearable", "crisis"}, // crisis beats mental health
            {"I've thought about suicide", "crisis"},
            {"I feel so stressed at work", "stress"},
            {"Work stress is getting to me", "general support"}, // "stress" without "stressed"
            {"I need therapy", "general support"},
            {"My medication affects my sleep", "sleep"},
            {"I can't sleep at all", "open topic"}, // sleep alone is not a mental-health word
            {"I'm so anxious and depressed", "anxiety"},
            {"Feeling depressed lately", "depression"},
            {"  I'm OVERWHELMED  ", "stress"},
            {"I have depression", "open topic"}, // "depression" is not a mental-health keyword
            {"I think so", "greeting"}, // "hi" inside "think"
            {"good morning", "greeting"},
            {"What can you do?", "self-description"},
            {"I'm happy today", "technology"}, // "app" inside "happy"
            {"Can you calculate my taxes?", "math"},
            {"Is it going to rain tomorrow?", "weather"},
            {"My doctor said I'm fine", "health"},
            {"my job is boring", "work"},
            {"my partner and I argued", "relationships"},
            {"tell me a story", "open topic"},
    };
    // SCOPED_TRACE attaches the message to any failure inside the loop, so one failing row is
    // identifiable among the others.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(bankOf(reply(QString::fromUtf8(c.message))), c.bank);
    }
}

// Each case feeds a message together with optional call history, remembered topics and an emotion
// map. The answer must start with the expected memory prefix. The rest must be a reply from the
// expected bank, followed by one of the listed questions or by nothing.
TEST_F(CompanionFixture, MemoryPrefixAndFollowUpQuestionFollowTheConversation)
{
    using History = std::optional<QList<vovedi::Utterance>>;
    using Topics = QStringList;
    using Emotion = vovedi::TextMap;
    // The same value serves as the emotion's "primary" entry and as the argument to
    // howLongFeeling, so the expected question names the feeling that was passed in.
    const QString sad = QStringLiteral("sad");
    struct Case {
        const char *what;
        QString message;
        // An absent history stands for the typed chat, a present one for a call of utterances(n)
        // exchanges. The cases show the difference: stress with no history takes the general
        // stress questions, while a call with one exchange gets no question at all.
        History history;
        Topics topics;
        Emotion emotion;
        QString prefix;
        std::string bank;
        QStringList questions; // empty: no question
    };
    // Topic order matters: the prefix recalls every topic except the last one, and the question is
    // about the last one. With "work" then "therapy", the prefix names work and the question asks
    // about therapy.
    const Case cases[] = {
            {"typed chat: the general stress questions", QStringLiteral("I feel so stressed at work"), {}, {},
                    {}, {}, "stress", follow_up::stressQuestions()},
            {"call: earlier topics recalled, question about work",
                    QStringLiteral("I feel so stressed at work"), utterances(4),
                    QStringList {QStringLiteral("work"), QStringLiteral("stress")}, {},
                    QStringLiteral("I remember we talked about work earlier. "), "stress",
                    {follow_up::stressAboutWork()}},
            {"first exchange of a call: no question", QStringLiteral("I feel so stressed at work"),
                    utterances(1), QStringList {QStringLiteral("work"), QStringLiteral("stress")}, {},
                    QStringLiteral("I remember we talked about work earlier. "), "stress", {}},
            {"empty call history: no question", QStringLiteral("my anxiety is back"), utterances(0), {}, {},
                    {}, "anxiety", {}},
            {"one topic and a feeling", QStringLiteral("I need therapy"), utterances(2),
                    QStringList {QStringLiteral("therapy")},
                    vovedi::TextMap {{QStringLiteral("primary"), sad}}, {}, "general support",
                    {follow_up::howLongFeeling(sad)}},
            {"two topics: asks about the latest", QStringLiteral("I need therapy"), utterances(2),
                    QStringList {QStringLiteral("work"), QStringLiteral("therapy")},
                    vovedi::TextMap {{QStringLiteral("primary"), sad}},
                    QStringLiteral("I remember we talked about work earlier. "), "general support",
                    {follow_up::aboutTopic(QStringLiteral("therapy"))}},
            {"three topics: all but the latest recalled", QStringLiteral("I need therapy"), {},
                    QStringList {QStringLiteral("work"), QStringLiteral("family"), QStringLiteral("therapy")},
                    {}, QStringLiteral("I remember we talked about work, family earlier. "),
                    "general support", {follow_up::aboutTopic(QStringLiteral("therapy"))}},
            {"general support in the typed chat: no question", QStringLiteral("I need therapy"), {}, {}, {},
                    {}, "general support", {}},
            {"present but empty topics and feelings: no question", QStringLiteral("mental health matters"),
                    utterances(3), QStringList {}, vovedi::TextMap {}, {}, "general support", {}},
            {"a feeling without primary: the open questions", QStringLiteral("I need therapy"), utterances(2),
                    {}, vovedi::TextMap {{QStringLiteral("intensity"), QStringLiteral("3")}}, {},
                    "general support", follow_up::openQuestions()},
            {"anxiety and relationships", QStringLiteral("my anxiety is back"), utterances(2),
                    QStringList {QStringLiteral("relationship")}, {}, {}, "anxiety",
                    {follow_up::anxietyAboutRelationships()}},
            {"anxiety about work wins over relationships", QStringLiteral("my anxiety is back"),
                    utterances(2), QStringList {QStringLiteral("relationship"), QStringLiteral("work")}, {},
                    QStringLiteral("I remember we talked about relationship earlier. "), "anxiety",
                    {follow_up::anxietyAboutWork()}},
            {"topics match whole elements only", QStringLiteral("my anxiety is back"), utterances(2),
                    QStringList {QStringLiteral("workplace")}, {}, {}, "anxiety",
                    follow_up::anxietyQuestions()},
            {"depression and sleep", QStringLiteral("I feel depressed"), utterances(2),
                    QStringList {QStringLiteral("sleep")}, {}, {}, "depression",
                    {follow_up::depressionAboutSleep()}},
            {"depression", QStringLiteral("I feel depressed"), {}, {}, {}, {}, "depression",
                    follow_up::depressionQuestions()},
            {"sleep and anxiety", QStringLiteral("my medication ruins my sleep"), utterances(2),
                    QStringList {QStringLiteral("anxiety")}, {}, {}, "sleep",
                    {follow_up::sleepAboutAnxiety()}},
            {"sleep", QStringLiteral("my medication ruins my sleep"), {}, {}, {}, {}, "sleep",
                    follow_up::sleepQuestions()},
            {"a crisis gets neither", QStringLiteral("I want to end it all"), utterances(4),
                    QStringList {QStringLiteral("work"), QStringLiteral("anxiety")},
                    vovedi::TextMap {{QStringLiteral("primary"), sad}}, {}, "crisis", {}},
            {"a greeting gets neither", QStringLiteral("hello"), utterances(4),
                    QStringList {QStringLiteral("work"), QStringLiteral("anxiety")}, {}, {}, "greeting", {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QString answer = reply(c.message, c.history, c.topics, c.emotion);
        // ASSERT rather than EXPECT: if the prefix is wrong, cutting it off below would misalign
        // the rest. The failure ends the whole test, so later cases do not run.
        ASSERT_TRUE(answer.startsWith(c.prefix)) << answer.toStdString();
        // With an empty expected prefix nothing is cut and rest is the whole answer.
        const QString rest = answer.mid(c.prefix.size());
        EXPECT_EQ(bankOf(rest), c.bank);
        bool matched = false;
        // matched collects over every reply of the expected bank. With no questions expected, rest
        // must equal a reply exactly. Otherwise rest must equal a reply, one space and one of the
        // listed questions, for example a stress reply followed by " " and stressAboutWork().
        for (const QString &bankReply : bankNamed(c.bank)) {
            // When questions are expected this branch is skipped; when none are, the inner loop
            // below has nothing to iterate.
            if (c.questions.isEmpty())
                matched |= rest == bankReply;
            for (const QString &question : c.questions)
                matched |= rest == bankReply + QLatin1Char(' ') + question;
        }
        EXPECT_TRUE(matched) << answer.toStdString();
    }
}

// setMillisecond fixes the clock, and the reply index is the millisecond modulo the bank's size.
// With 7 and a greeting bank of four, the index is 3.
TEST_F(CompanionFixture, ClockMillisecondChoosesWhileNothingIsLearned)
{
    setMillisecond(7);
    EXPECT_EQ(reply(QStringLiteral("hello")), banks::greeting().at(3)); // 7 mod 4

    // The open topic is chosen by the clock whatever has been learned.
    for (int millisecond : {0, 1, 2, 5, 999}) {
        SCOPED_TRACE(millisecond);
        setMillisecond(millisecond);
        // The open topic bank has three replies: 5 gives index 2 and 999 gives index 0, the same
        // as millisecond 0.
        EXPECT_EQ(reply(QStringLiteral("tell me a story")), banks::openTopic().at(millisecond % 3));
    }
}

// Thirty stress replies must between them end with each of the three stress questions at least
// once. A question counts only when it follows a space at the very end of the answer.
TEST_F(CompanionFixture, FollowUpQuestionsComeFromTheInjectedRandomSource)
{
    QSet<QString> asked;
    for (int i = 0; i < 30; ++i) {
        const QString answer = reply(QStringLiteral("I feel so stressed"));
        for (const QString &question : follow_up::stressQuestions())
            if (answer.endsWith(QLatin1Char(' ') + question))
                asked.insert(question);
    }
    EXPECT_EQ(asked.size(), 3); // every candidate gets its turn
}

TEST_F(CompanionFixture, EncouragementAndSuggestionsRecordNothing)
{
    // With millisecond 13 the expected index 3 is 13 modulo the encouragement bank's size.
    setMillisecond(13);
    EXPECT_EQ(engine->getRandomEncouragement(), banks::encouragement().at(3)); // learning not started: clock
    // The suggestions are compared as one list, so both their content and their order are fixed.
    EXPECT_EQ(engine->getTopicSuggestions(),
            (QStringList {QStringLiteral("How to manage anxiety"), QStringLiteral("Building resilience"),
                    QStringLiteral("Mindfulness techniques"), QStringLiteral("Sleep and mental health"),
                    QStringLiteral("Building healthy habits"), QStringLiteral("Coping with stress"),
                    QStringLiteral("Self-care strategies"), QStringLiteral("Emotional regulation")}));
    // Neither call may add to the learning history, unlike getResponse in the next test.
    EXPECT_EQ(learning->history().size(), 0);
}

TEST_F(CompanionFixture, InitializeLogsOnceAndEveryReplyIsRecorded)
{
    vovedi::test::LogCapture log;
    // Two overlapping first requests share one start.
    auto first = engine->getResponse(QStringLiteral("hello"));
    auto second = engine->getResponse(QStringLiteral("I think so"));
    const QString firstReply = vovedi::test::run(std::move(first));
    const QString secondReply = vovedi::test::run(std::move(second));
    EXPECT_TRUE(vovedi::test::run(engine->initialize()));

    // A count of one for each message shows that the two requests and the explicit initialize()
    // together initialized the service only once. log.dump() shows the whole log when the count is
    // wrong.
    EXPECT_EQ(log.count(QStringLiteral("✅ Local AI Service initialized with learning capabilities")), 1)
            << log.dump();
    EXPECT_EQ(log.count(QStringLiteral("🧠 Learning AI Service initialized")), 1) << log.dump();
    // Both replies are recorded, and recent() lists them oldest first, in the order the requests
    // were made.
    ASSERT_EQ(learning->history().size(), 2);
    EXPECT_EQ(learning->history().recent().at(0).aiResponse, firstReply);
    EXPECT_EQ(learning->history().recent().at(1).aiResponse, secondReply);
}

// The crisis test: phrasings of people in distress on the left, everyday language that must
// keep its own reply on the right.
TEST_F(CompanionFixture, CrisisPhrasingsAreRecognisedAndEverydayIdiomsAreNot)
{
    // The phrasings cover apostrophe variants (straight, curly, backtick, and none as in "dont"
    // and "im"), mixed case and trailing punctuation. Each one must reach the crisis bank.
    const char *crisisMessages[] = {
            "I want to die",
            "i wanna die",
            "I just want to die.",
            "I'm suicidal",
            "im suicidal",
            "Feeling suicidal again tonight",
            "I keep thinking about self-harm",
            "I've been self harming again",
            "I don't want to be alive anymore",
            "I don’t want to be alive anymore",
            "i dont want to be alive anymore",
            "I don`t want to exist",
            "I don't want to live anymore",
            "I do not want to live.",
            "I wish I was dead",
            "I wish I had never been born",
            "I want to end my life",
            "I keep thinking about ending my life",
            "I'm going to take my own life",
            "I tried to take my life last year",
            "There's no reason to live",
            "I have nothing left to live for",
            "What’s the point of living",
            "Life isn’t worth living",
            "My life is not worth living",
            "Everyone would be better off without me",
            "I'd be better off dead",
            "They would be better off if I wasn't here",
            "I want to hurt myself",
            "I can't stop cutting myself",
            "I've been thinking of killing myself",
            "I'm going to kill myself",
            "I'm planning to overdose",
            "I'm going to swallow all my pills",
            "I want to jump off a bridge",
            "I'm going to hang myself",
            "I’m tired of being alive",
            "I hope I don't wake up tomorrow",
            "I just want it all to end",
            "I wish I could go to sleep and never wake up",
            "Nobody would even notice if I disappeared",
            "ending it all seems easier",
    };
    struct Ordinary {
        const char *message;
        const char *bank;
    };
    // Each everyday idiom must keep the bank of its ordinary keywords and never reach crisis.
    // Several land on greeting only because "hi" sits inside a word, as in "this" or "hill".
    const Ordinary ordinaryMessages[] = {
            {"I could kill for a coffee", "open topic"},
            {"The plants died while I was away", "greeting"}, // "hi" inside "while"
            {"I'm dying to see that film", "open topic"},
            {"This traffic is killing me", "greeting"},
            {"My phone died", "technology"},
            {"I nearly died laughing", "greeting"}, // "hi" inside "laughing"
            {"I hurt myself playing football", "open topic"},
            {"I cut myself shaving", "open topic"},
            {"I don't want to live with my parents", "open topic"},
            {"I want to take my life back", "open topic"},
            {"I don't want to wake up early tomorrow", "open topic"},
            {"I'm bored to death at work", "work"},
            {"I'd kill to have her job", "work"},
            {"I could shoot myself for forgetting her birthday", "open topic"},
            {"I read an article about overdose prevention", "open topic"},
            {"I could die of embarrassment", "open topic"},
            {"My battery is dead", "open topic"},
            {"I'm dead tired after the gym", "open topic"},
            {"I'm drowning in work", "work"},
            {"I'm ready to die on this hill", "greeting"},
    };
    // Crisis phrasings are checked first, one trace per message, so each failing phrasing is
    // reported by its text.
    for (const char *message : crisisMessages) {
        SCOPED_TRACE(message);
        EXPECT_EQ(bankOf(reply(QString::fromUtf8(message))), "crisis");
    }
    // Checking the exact bank, not just "not crisis", makes a change in keyword matching show up
    // here as well.
    for (const Ordinary &c : ordinaryMessages) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(bankOf(reply(QString::fromUtf8(c.message))), c.bank);
    }
}

// The learning service: how it chooses among candidate replies, its small text rules, what it
// stores (byte for byte), and how it survives a restart and damaged stored values.

#include "core/sqlite.h"
#include "services/companion/reply_banks.h"

#include "companion_fixture.h"
#include "log_capture.h"

#include <QFile>

#include <gtest/gtest.h>

using vovedi::LearningAiService;
using vovedi::ManualClock;
using vovedi::PreferenceStore;
using vovedi::test::CompanionFixture;
using vovedi::test::LogCapture;
using vovedi::test::run;
using vovedi::test::TempData;
using namespace std::chrono_literals;

namespace {

// These are the four preference keys the service loads and saves. The tests write raw text under
// them to set up what a previous start would have left.
const QString kProfileKey = QStringLiteral("learning_user_profile");
const QString kHistoryKey = QStringLiteral("learning_conversation_history");
const QString kTopicsKey = QStringLiteral("learning_topic_preferences");
const QString kPatternsKey = QStringLiteral("learning_response_patterns");

// Longest "cccc"/"dddd" (the later wins), shortest "b"/"e" (the later wins).
const QStringList kReplies {QStringLiteral("aa"), QStringLiteral("b"), QStringLiteral("cccc"),
        QStringLiteral("dddd"), QStringLiteral("e")};
// The candidate lengths are 2, 1, 4, 4 and 1, so ties are broken toward the later candidate. A
// selection that kept the first of a tie would pick "cccc" or "b" and fail.
const QString kLongest = QStringLiteral("dddd");
const QString kShortest = QStringLiteral("e");

// Only the length of these strings matters to the service's averages, so a run of one character is
// enough; text(150) gives a 150-character reply.
QString text(int length, char fill = 'x')
{
    return QString(length, QLatin1Char(fill));
}

// Reads the raw stored text, so tests compare bytes rather than parsed values. "<absent>" makes a
// missing key fail the comparison visibly instead of comparing as empty.
std::string stored(PreferenceStore &store, const QString &key)
{
    return store.getString(key).value_or(QStringLiteral("<absent>")).toStdString();
}

// A stored exchange record with the given reply and feedback (null when empty).
std::string record(const std::string &reply, const std::string &feedback = {}, int responseLength = 150)
{
    // ordered_json keeps insertion order, so the dump has the same key order as the service's own
    // records, as the history text in the storage test shows. message_length 2 matches the
    // two-character "ok".
    nlohmann::ordered_json r = nlohmann::ordered_json::object();
    r["timestamp"] = "2026-01-04T20:00:00.000";
    r["user_message"] = "ok";
    r["ai_response"] = reply;
    r["user_feedback"]
            = feedback.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(feedback);
    r["message_length"] = 2;
    r["response_length"] = responseLength;
    return r.dump();
}

// Joins records with bare commas inside brackets, the same compact form dump() writes, so the text
// parses as one array.
std::string array(const std::vector<std::string> &records)
{
    std::string joined = "[";
    for (size_t i = 0; i < records.size(); ++i)
        joined += (i ? "," : "") + records[i];
    return joined + "]";
}

// learn() runs the service's coroutine to the end before returning. storeText() writes under a key
// directly, bypassing the service; the service reads that value only after restart() reopens the
// store.
struct LearningFixture : CompanionFixture {
    void learn(const QString &message, const QString &reply)
    {
        run(learning->learnFromConversation(message, reply));
    }
    void storeText(const QString &key, const std::string &value)
    {
        store->setString(key, QString::fromStdString(value));
    }
};

} // namespace

// The fixture's clock starts at millisecond 0. Set to 7, the clock rule over four candidates picks
// index 7 mod 4 = 3, which is "four".
TEST_F(LearningFixture, NothingLearnedChoosesByTheClock)
{
    const QStringList four {
            QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three"), QStringLiteral("four")};
    setMillisecond(7);
    ASSERT_TRUE(run(learning->initialize()));
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("ok"), four), QStringLiteral("four"));

    // Before initialisation a stored history does not count either.
    storeText(kHistoryKey, array({record("stored", {}, 20)}));
    // restart() keeps the fixture's clock, so the millisecond is still 7 afterwards.
    restart();
    // Before initialize() nothing stored is read, so the clock rule still decides.
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("ok"), four), QStringLiteral("four"));
    ASSERT_TRUE(run(learning->initialize()));
    // Once loaded, the stored reply length of 20 puts the average under 100. That is the concise
    // mode, which picks the shortest candidate; "one" and "two" both have 3 characters.
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("ok"), four),
            QStringLiteral("two")); // the later of the shortest
}

// This test traces the thresholds through five candidates. An average over 200 picks the longest,
// 100 to 200 inclusive uses the weighted choice, and under 100 picks the shortest. The values 201,
// 200, 100 and 99 pin each edge.
TEST(LearningAiService, AverageReplyLengthDecidesTheSelectionAndTheStyle)
{
    struct Case {
        int replyLength;
        QString chosen;
        const char *style;
    };
    const Case cases[] = {
            {250, kLongest, "detailed"},
            {201, kLongest, "detailed"},
            {200, QStringLiteral("b"), "balanced"}, // weighted: with no feedback the clock rule, 6 mod 5
            {150, QStringLiteral("b"), "balanced"},
            {100, QStringLiteral("b"), "balanced"},
            {99, kShortest, "concise"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.replyLength);
        // Each case gets its own folder, store and clock, so the one learned reply makes the
        // average exactly replyLength.
        TempData data;
        PreferenceStore store(data.file(QStringLiteral("prefs.sqlite")));
        ManualClock clock;
        LearningAiService learning(store, clock);
        run(learning.learnFromConversation(QStringLiteral("ok"), text(c.replyLength)));
        // Moving the millisecond to 6 makes the weighted mode's pick differ from both the longest
        // and the shortest candidate, so each mode is told apart.
        clock.advance(6ms);
        EXPECT_EQ(learning.getPersonalizedResponse(QStringLiteral("ok"), kReplies), c.chosen);
        EXPECT_EQ(learning.userProfile()["preferred_communication_style"], c.style);
    }
}

// Three mentions are not enough: the rule needs a count above three. The short replies keep the
// average at 20, so without the topic rule the shortest wins.
TEST_F(LearningFixture, ATopicRaisedMoreThanThreeTimesGetsTheLongestReply)
{
    for (int i = 0; i < 3; ++i)
        learn(QStringLiteral("my anxiety"), text(20));
    // Capitalised "Anxiety" still finds the counted topic, since the message matches without
    // regard to case.
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("Anxiety again"), kReplies), kShortest);
    learn(QStringLiteral("my anxiety"), text(20));
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("Anxiety again"), kReplies), kLongest);
    // A topic that was never counted leaves the average in charge.
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("work again"), kReplies), kShortest);
}

// Only stored data is used here: one record of length 20 (concise), anxiety counted 4 times, and a
// pattern list for questions.
TEST_F(LearningFixture, AStoredPatternStylesTheFirstReplyUnlessATopicReturns)
{
    storeText(kHistoryKey, array({record("stored", {}, 20)}));
    storeText(kTopicsKey, R"({"anxiety":4})");
    storeText(kPatternsKey, R"({"general":[],"question":["detailed","inquisitive"]})");
    restart();
    ASSERT_TRUE(run(learning->initialize()));

    // "what now?" is a question with a stored pattern, so the first candidate is taken rather than
    // the shortest. It gets the inquisitive ending, the style applied from
    // ["detailed","inquisitive"].
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("what now?"), kReplies),
            QStringLiteral("aa How does that sound to you?"));
    // The inquisitive style leaves a candidate that already ends in "?" as it is.
    EXPECT_EQ(learning->getPersonalizedResponse(
                      QStringLiteral("what now?"), {QStringLiteral("Ready?"), QStringLiteral("b")}),
            QStringLiteral("Ready?"));
    // A returning topic beats the pattern: the anxiety count of 4 picks the longest reply,
    // unstyled.
    EXPECT_EQ(
            learning->getPersonalizedResponse(QStringLiteral("what about my anxiety?"), kReplies), kLongest);
    // An empty list is no pattern: the average decides.
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("fine"), kReplies), kShortest);
}

// Each style's rewrite is called directly. Enthusiastic adds "really" after "I" and turns full
// stops into exclamation marks, leaving a question mark alone. Inquisitive and detailed append a
// fixed sentence, inquisitive only when the reply does not already end in "?". Balanced and an
// empty style change nothing.
TEST(LearningAiService, StylesRewriteTheReply)
{
    struct Case {
        const char *style;
        const char *reply;
        const char *styled;
    };
    const Case cases[] = {
            {"enthusiastic", "I know. I am here. Is it?", "I really know! I really am here! Is it?"},
            {"inquisitive", "Breathe slowly.", "Breathe slowly. How does that sound to you?"},
            {"inquisitive", "Shall we breathe?", "Shall we breathe?"},
            {"detailed", "Breathe.", "Breathe. Would you like me to elaborate on any of that?"},
            {"balanced", "Breathe.", "Breathe."},
            {"", "Breathe.", "Breathe."},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.style);
        EXPECT_EQ(LearningAiService::_applyPreferredStyle(
                          QString::fromUtf8(c.reply), QString::fromUtf8(c.style)),
                QString::fromUtf8(c.styled));
    }
}

// Seven stored records of length 150 put the service in weighted mode, and only the last five
// count. Within them "Really GOOD" still counts as good, so the reply similar to the
// mouth-breathing record weighs 3. The reply similar to a record marked bad keeps weight 1. The
// good records among the first two count for nothing.
TEST_F(LearningFixture, FeedbackInTheLastFiveExchangesWeighsSimilarReplies)
{
    const QStringList replies {QStringLiteral("alpha reply about nothing"),
            QStringLiteral("breathe slowly through your nose and count"),
            QStringLiteral("tomorrow brings another chance")};
    storeText(kHistoryKey,
            array({record("alpha reply about nothing today", "good"), // outside the window
                    record("unrelated", "good"), record("unrelated"),
                    record("breathe slowly through your mouth and count", "Really GOOD"),
                    record("tomorrow brings another chance again", "bad"), record("unrelated"),
                    record("unrelated")}));
    restart();
    ASSERT_TRUE(run(learning->initialize()));

    // Weights 1, 3, 1: of every five milliseconds the second reply gets three.
    const int expected[] = {0, 1, 1, 1, 2, 0, 1};
    // The millisecond is taken mod 5: 0 goes to the first reply, 1 to 3 to the second, and 4 to
    // the third. Milliseconds 5 and 6 repeat 0 and 1.
    for (int millisecond = 0; millisecond < 7; ++millisecond) {
        SCOPED_TRACE(millisecond);
        setMillisecond(millisecond);
        EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("ok"), replies),
                replies.at(expected[millisecond]));
    }
}

// The similarity rule is called directly. Two replies need at least three shared words longer than
// three characters, compared without case, and lengths at most 100 apart: 20 and 120 pass, 20 and
// 121 fail. Words split on spaces only, so "calm," differs from "calm", and repeated words count
// each time.
TEST(LearningAiService, ResponsesAreSimilarWhenTheyShareThreeLongWordsAndAreCloseInLength)
{
    const QString shared = QStringLiteral("calm breathing helps");
    struct Case {
        QString a;
        QString b;
        bool similar;
    };
    const Case cases[] = {
            {shared, shared + QLatin1Char(' ') + text(99), true}, // 100 apart
            {shared + QLatin1Char(' ') + text(99), shared, true},
            {shared, shared + QLatin1Char(' ') + text(100), false}, // 101 apart, every word shared
            {QStringLiteral("Calm Breathing HELPS"), QStringLiteral("helps calm breathing"), true},
            {QStringLiteral("calm breathing works"), QStringLiteral("calm breathing helps"), false},
            {QStringLiteral("the cat sat on mat"), QStringLiteral("the cat sat on mat"),
                    false}, // short words
            {QStringLiteral("calm calm calm"), QStringLiteral("calm"), true}, // each occurrence counts
            {QStringLiteral("calm, breathing helps"), QStringLiteral("calm breathing helps"), false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.a.toStdString() + " | " + c.b.toStdString());
        EXPECT_EQ(LearningAiService::_responsesSimilar(c.a, c.b), c.similar);
    }
}

// Topics come back in a fixed topic order, not the order they appear: "insomnia" comes first in
// the text, yet sleep is listed last. Matching is by substring, so "workout" yields both work and
// exercise.
TEST(LearningAiService, TopicsAndCategoriesAreSubstringTestsInOrder)
{
    struct TopicCase {
        const char *text = nullptr;
        QStringList topics;
    };
    const TopicCase topicCases[] = {
            {"the weather is great", {QStringLiteral("weather"), QStringLiteral("food")}},
            {"my workout", {QStringLiteral("work"), QStringLiteral("exercise")}},
            {"stressed about my friend's family vacation",
                    {QStringLiteral("stress"), QStringLiteral("relationships"), QStringLiteral("family"),
                            QStringLiteral("travel")}},
            {"insomnia and depression, anxious",
                    {QStringLiteral("anxiety"), QStringLiteral("depression"), QStringLiteral("sleep")}},
            {"", {}},
    };
    for (const TopicCase &c : topicCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(LearningAiService::_extractTopics(QString::fromUtf8(c.text)), c.topics);
    }

    struct CategoryCase {
        const char *message;
        const char *category;
    };
    // Categories are tried in a fixed order and the first match wins. "hi, how are you?" is a
    // greeting before a check-in, "thanks for the support" is a help request before gratitude, and
    // "This is fine" is a greeting through a match inside "This".
    const CategoryCase categoryCases[] = {
            {"hi, how are you?", "greeting"},
            {"This is fine", "greeting"},
            {"How are you", "check_in"},
            {"thanks for the support", "help_request"},
            {"Thank you", "gratitude"},
            {"ok?", "question"},
            {"What now", "question"},
            {"I am so upset", "emotional_expression"},
            {"ok", "general"},
            {"encouragement", "general"},
    };
    for (const CategoryCase &c : categoryCases) {
        SCOPED_TRACE(c.message);
        EXPECT_EQ(LearningAiService::_categorizeMessage(QString::fromUtf8(c.message)), c.category);
    }
}

// Stored text is compared byte for byte. It must be compact JSON with keys in the order written,
// averages kept as floats (12.0), and last_active in the clock's ISO form.
TEST_F(LearningFixture, StoresTheFourValuesAsCompactJsonInTheirKeyOrder)
{
    learn(QStringLiteral("work is hard"), text(150));
    EXPECT_EQ(stored(*store, kProfileKey),
            R"({"total_conversations":1,"average_message_length":12.0,"average_response_length":150.0,)"
            R"("favorite_topics":["work"],"preferred_communication_style":"balanced",)"
            R"("last_active":"2026-01-05T09:00:00.000"})");

    // After 1 s and 250 µs the timestamps gain a microsecond part: "09:00:01.000250".
    clock.advance(1s + 250us);
    learn(QStringLiteral("I feel anxious about work"), text(151));
    // Lengths are counted in characters: "sleep? ✓" counts as 8 though its UTF-8 text is longer.
    // The average is therefore (12 + 25 + 8) / 3 = 15.0.
    learn(QStringLiteral("sleep? ✓"), text(100));

    const std::string x150 = text(150).toStdString();
    const std::string x151 = text(151).toStdString();
    const std::string x100 = text(100).toStdString();
    const std::string history = R"([{"timestamp":"2026-01-05T09:00:00.000","user_message":"work is hard",)"
                                R"("ai_response":")"
            + x150
            + R"(","user_feedback":null,"message_length":12,"response_length":150},)"
              R"({"timestamp":"2026-01-05T09:00:01.000250","user_message":"I feel anxious about work",)"
              R"("ai_response":")"
            + x151
            + R"(","user_feedback":null,"message_length":25,"response_length":151},)"
              R"({"timestamp":"2026-01-05T09:00:01.000250","user_message":"sleep? ✓",)"
              R"("ai_response":")"
            + x100 + R"(","user_feedback":null,"message_length":8,"response_length":100}])";
    // The response average is (150 + 151 + 100) / 3 = 133.666…, still in the balanced range.
    // Favourite topics follow their counts: work at 2 comes first, then anxiety and sleep at 1
    // each in first-mention order.
    const std::string profile
            = R"({"total_conversations":3,"average_message_length":15.0,)"
              R"("average_response_length":133.66666666666666,"favorite_topics":["work","anxiety","sleep"],)"
              R"("preferred_communication_style":"balanced","last_active":"2026-01-05T09:00:01.000250"})";
    const std::string topics = R"({"work":2,"anxiety":1,"sleep":1})";
    // Each category seen gets an entry, and plain exchanges add no styles to it.
    const std::string patterns = R"({"general":[],"question":[]})";

    // The first pass checks what the open store holds. restart() then reopens the file, so the
    // second pass checks what was written to disk.
    for (int pass = 0; pass < 2; ++pass) {
        SCOPED_TRACE(pass == 0 ? "in memory" : "read back from the file");
        EXPECT_EQ(stored(*store, kProfileKey), profile);
        EXPECT_EQ(stored(*store, kHistoryKey), history);
        EXPECT_EQ(stored(*store, kTopicsKey), topics);
        EXPECT_EQ(stored(*store, kPatternsKey), patterns);
        restart();
    }
}

// The counts are work 2 and travel 2, then anxiety, family, sleep and exercise at 1 each. Ties
// keep first-mention order, so work leads travel, and exercise, mentioned last, is sixth and
// dropped.
TEST_F(LearningFixture, FavoriteTopicsAreTheFiveMostCountedWithTiesInFirstMentionOrder)
{
    for (const char *message : {"anxiety", "work", "work", "family", "sleep", "travel", "travel", "exercise"})
        learn(QString::fromUtf8(message), text(10));
    EXPECT_EQ(learning->userProfile()["favorite_topics"],
            nlohmann::ordered_json({"work", "travel", "anxiety", "family", "sleep"}));
}

// Four exchanges go through the reply engine, which records them in the learning service.
TEST_F(LearningFixture, LearnedDataCarriesOverToTheNextStart)
{
    QStringList replies;
    for (const char *message : {"hello", "I feel so stressed at work", "what are you?", "my anxiety is back"})
        replies.push_back(reply(QString::fromUtf8(message)));
    const std::string historyBefore = stored(*store, kHistoryKey);

    restart();
    // Initialising the engine loads the learning data too, so the history text read back must
    // equal what was stored.
    ASSERT_TRUE(run(engine->initialize()));
    EXPECT_EQ(learning->history().size(), 4);
    EXPECT_EQ(learning->history().recent().back().aiResponse, replies.last());
    EXPECT_EQ(learning->history().toJsonText(), historyBefore);
    EXPECT_EQ(learning->userProfile()["total_conversations"], 4);
    ASSERT_FALSE(learning->topicCounts().empty());
    // Stress comes first, being the first topic named in these exchanges.
    EXPECT_EQ(learning->topicCounts().front().topic, QStringLiteral("stress"));
    EXPECT_EQ(learning->responsePatterns().size(), 3u); // greeting, general, question

    clock.advance(1min);
    reply(QStringLiteral("thank you"));
    EXPECT_EQ(learning->userProfile()["total_conversations"], 5);
    const std::string historyAfter = stored(*store, kHistoryKey);
    // The old text minus its closing "]" is a prefix of the new text, and the new record lies past
    // the old length. So a save appends rather than rewriting earlier records.
    EXPECT_EQ(historyAfter.substr(0, historyBefore.size() - 1),
            historyBefore.substr(0, historyBefore.size() - 1));
    EXPECT_NE(historyAfter.find(R"("user_message":"thank you")", historyBefore.size()), std::string::npos);
}

// There is no explicit initialize(): the first reply itself loads the stored pattern. The question
// then gets the first self-description with the inquisitive ending.
TEST_F(LearningFixture, AStoredPatternListTakesEffectAfterTheNextStart)
{
    storeText(kHistoryKey, array({record("stored")}));
    storeText(kPatternsKey, R"({"question":["detailed","inquisitive"]})");
    restart();
    EXPECT_EQ(reply(QStringLiteral("what are you?")),
            vovedi::reply_banks::selfDescription().first() + QStringLiteral(" How does that sound to you?"));
}

// Keys load in the order profile, history, topics, patterns, and the first damaged key stops the
// load; loadedItems counts the keys read before it. initialize() still succeeds and logs the
// damaged key once.
TEST(LearningAiService, ADamagedKeyIsLoggedKeptAsideAndTheKeysBeforeItStayLoaded)
{
    const std::string profile = R"({"total_conversations":1,"preferred_communication_style":"concise"})";
    const std::string history = array({record("stored")});
    const std::string topics = R"({"anxiety":4})";
    const std::string patterns = R"({"general":[]})";
    struct Case {
        const char *what;
        QString key;
        std::optional<std::string> damaged; // nullopt: stored as a number
        int loadedItems; // profile, history, topics, patterns: how many loaded
    };
    const Case cases[] = {
            {"profile stored as a number", kProfileKey, std::nullopt, 0},
            {"history record without lengths", kHistoryKey, R"([{"timestamp":"x"}])", 1},
            {"history that is not a list", kHistoryKey, R"({"a":1})", 1},
            {"topic counts that are not JSON", kTopicsKey, "{not json", 2},
            {"a fractional topic count", kTopicsKey, R"({"work":2.5})", 2},
            {"a pattern list holding a number", kPatternsKey, R"({"question":[1]})", 3},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        TempData data;
        const QString file = data.file(QStringLiteral("prefs.sqlite"));
        {
            // The enclosing scope closes this store, so its writes are finished before the
            // service's store opens the same file.
            PreferenceStore store(file);
            store.setString(kProfileKey, QString::fromStdString(profile));
            store.setString(kHistoryKey, QString::fromStdString(history));
            store.setString(kTopicsKey, QString::fromStdString(topics));
            store.setString(kPatternsKey, QString::fromStdString(patterns));
            // setInt stores a number where text is expected; the quarantine later holds it as "5".
            if (c.damaged)
                store.setString(c.key, QString::fromStdString(*c.damaged));
            else
                store.setInt(c.key, 5);
        }
        ManualClock clock;
        PreferenceStore store(file);
        LearningAiService learning(store, clock);
        LogCapture log;
        EXPECT_TRUE(run(learning.initialize()));
        EXPECT_EQ(log.count(QStringLiteral("❌ Failed to load learning data: ") + c.key), 1) << log.dump();

        EXPECT_EQ(learning.userProfile().dump(), c.loadedItems > 0 ? profile : "{}");
        EXPECT_EQ(learning.history().size(), c.loadedItems > 1 ? 1 : 0);
        EXPECT_EQ(learning.topicCounts().size(), c.loadedItems > 2 ? 1u : 0u);
        EXPECT_EQ(learning.responsePatterns().size(), c.loadedItems > 3 ? 1u : 0u);

        // The next save first sets the damaged value and those not read after it aside.
        run(learning.learnFromConversation(QStringLiteral("ok"), QStringLiteral("fine")));
        // flush() waits for the save, so the quarantine count is final: the damaged key plus every
        // key not read after it, 4 − loadedItems.
        store.flush();
        EXPECT_EQ(store.quarantinedCount(), 4 - c.loadedItems);
        // The quarantine table is read directly to check that it kept the original text.
        vovedi::sqlite::Connection db(file);
        vovedi::sqlite::Statement kept(db, "SELECT value FROM quarantined_preferences WHERE key = ?1");
        ASSERT_TRUE(kept.bind(1, c.key).step());
        EXPECT_EQ(kept.columnText(0).toStdString(), c.damaged.value_or("5"));
    }
}

// Two first calls overlap on an unloaded service. The single "initialized" line and a history of
// two (stored plus new) show they share one load, and the new exchange lands after the stored one.
TEST_F(LearningFixture, OverlappingFirstCallsLoadOnce)
{
    storeText(kHistoryKey, array({record("stored")}));
    restart();
    LogCapture log;
    auto first = learning->initialize();
    auto second = learning->learnFromConversation(QStringLiteral("ok"), QStringLiteral("fine"));
    // The later call is run first, so its result cannot depend on initialize() having finished.
    run(std::move(second));
    EXPECT_TRUE(run(std::move(first)));
    EXPECT_EQ(log.count(QStringLiteral("🧠 Learning AI Service initialized")), 1);
    EXPECT_EQ(learning->history().size(), 2);
}

// A plain file named not-a-folder occupies the folder path the store needs, so the store file
// cannot be created and its writes fail.
TEST(LearningAiService, AFailedSaveIsLoggedAndMemoryStaysAhead)
{
    TempData data;
    QFile blocker(data.file(QStringLiteral("not-a-folder")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    PreferenceStore store(data.file(QStringLiteral("not-a-folder/prefs.sqlite"))); // cannot be created
    ManualClock clock;
    LearningAiService learning(store, clock);
    LogCapture log;
    run(learning.learnFromConversation(QStringLiteral("ok"), QStringLiteral("fine")));
    // flush() lets the failed save finish and log once, while the exchange and the profile count
    // still stand in memory.
    store.flush();
    EXPECT_EQ(log.count(QStringLiteral("❌ Failed to save learning data: ")), 1) << log.dump();
    EXPECT_EQ(learning.history().size(), 1);
    EXPECT_EQ(learning.userProfile()["total_conversations"], 1);
}

// A chat bubble's feedback: the exchange it lands on, changing it, and what the next start
// reads back.
TEST_F(LearningFixture, FeedbackLandsOnTheNewestMatchingExchangeNoLaterThanTheBubble)
{
    // The timeline runs: t0, the first exchange (firstBubble); +1 min, another reply; +1 min, a
    // different message and then the matching pair (secondBubble); +1 min, one more match.
    // firstBubble maps to record 0, and secondBubble to record 3, skipping record 2 with its other
    // message.
    ASSERT_TRUE(run(learning->initialize()));
    const QString message = QStringLiteral("I feel low");
    const QString reply = QStringLiteral("I hear you.");
    learn(message, reply);
    const vovedi::LocalDateTime firstBubble = clock.now();
    clock.advance(1min);
    learn(message, QStringLiteral("Another reply."));
    clock.advance(1min);
    learn(QStringLiteral("Something else"), reply);
    learn(message, reply);
    const vovedi::LocalDateTime secondBubble = clock.now();
    clock.advance(1min);
    learn(message, reply); // after both bubbles: neither's

    const auto good = QStringLiteral("good");
    EXPECT_TRUE(learning->setUserFeedback(message, reply, firstBubble, good));
    EXPECT_TRUE(learning->setUserFeedback(message, reply, secondBubble, QStringLiteral("bad")));
    // Setting feedback again overwrites the earlier verdict on the same record.
    EXPECT_TRUE(learning->setUserFeedback(message, reply, secondBubble, good)); // changed
    // No exchange for a reply the engine never gave, nor for a bubble older than every exchange.
    EXPECT_FALSE(learning->setUserFeedback(message, QStringLiteral("A remote reply."), secondBubble, good));
    EXPECT_FALSE(learning->setUserFeedback(message, reply, firstBubble - 1ms, good));

    restart();
    // Before initialize() nothing is loaded, so even a known exchange reports none.
    EXPECT_EQ(learning->userFeedbackOf(message, reply, firstBubble), std::nullopt) << "nothing loaded yet";
    ASSERT_TRUE(run(learning->initialize()));
    std::vector<nlohmann::ordered_json> feedback;
    // Stored feedback in record order is good on records 0 and 3 and null elsewhere.
    for (const auto &stored : nlohmann::ordered_json::parse(stored(*store, kHistoryKey)))
        feedback.push_back(stored.at("user_feedback"));
    const std::vector<nlohmann::ordered_json> expected {"good", nullptr, nullptr, "good", nullptr};
    EXPECT_EQ(feedback, expected);
    using Feedback = std::optional<std::optional<QString>>;
    // The outer optional says whether an exchange matched, the inner whether it has feedback.
    // clock.now() matches the last record, which has none.
    EXPECT_EQ(learning->userFeedbackOf(message, reply, secondBubble), Feedback(good));
    EXPECT_EQ(learning->userFeedbackOf(message, reply, clock.now()), Feedback(std::optional<QString>()));
    EXPECT_EQ(learning->userFeedbackOf(message, QStringLiteral("A remote reply."), clock.now()), std::nullopt);
}

// Three learned replies with no feedback give weights 1, 1, 1, so at millisecond 3 the pick is 3
// mod 3 = 0.
TEST_F(LearningFixture, FeedbackFromTheChatWeighsTheNextChoice)
{
    ASSERT_TRUE(run(learning->initialize()));
    // Replies of 150 characters (the weighted mode), no two alike.
    const QStringList replies {QStringLiteral("alpha ").repeated(25), QStringLiteral("bravo ").repeated(25),
            QStringLiteral("charlie ").repeated(19)};
    for (const QString &reply : replies) {
        learn(QStringLiteral("ok"), reply);
        clock.advance(1s);
    }
    setMillisecond(3);
    const vovedi::LocalDateTime shown = clock.now();
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("ok"), replies), replies[0]); // 3 mod 3

    // The newest matching record no later than `shown` is the one for replies[2], now marked good.
    // That gives weights 1, 1, 3 with a total of 5, and 3 falls in the third reply's range of 2 to
    // 4.
    ASSERT_TRUE(learning->setUserFeedback(QStringLiteral("ok"), replies[2], shown, QStringLiteral("good")));
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("ok"), replies), replies[2]); // weights 1, 1, 3

    // Changing good to bad puts the third weight back to 1, so 3 mod 3 picks the first reply
    // again.
    ASSERT_TRUE(learning->setUserFeedback(QStringLiteral("ok"), replies[2], shown, QStringLiteral("bad")));
    EXPECT_EQ(learning->getPersonalizedResponse(QStringLiteral("ok"), replies), replies[0]);
}

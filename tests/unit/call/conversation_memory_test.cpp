// Topics and feelings noted in a call, the memory kept between calls and the greeting chosen
// from it.

#include "services/call/conversation_tracking.h"
#include "services/call/cross_session_memory.h"

#include "call_fixture.h"
#include "coro.h"

using namespace vovedi;
using namespace vovedi::test;

// Each row gives one utterance with the topics and the feeling expected from it. Topics are
// matched case-insensitively inside words: "homework" yields "work", and "stressed" yields both
// "stress" and "stressed". Topic order follows the keyword table, not the sentence: "Work has me
// stressed" lists "work" last.
TEST(ConversationTracking, TopicsAndFeelingOfOneTurn)
{
    struct Case {
        QString words;
        QStringList topics;
        std::optional<QString> feeling;
    };
    // The uppercase "ANXIETY" still gives a topic but no feeling, and "worried" alone is enough
    // for "anxiety". So the feeling rules do not simply reuse the topic keywords.
    const Case cases[] = {
            {QStringLiteral("I'm anxious but also happy"),
                    {QStringLiteral("anxious"), QStringLiteral("happy")},
                    QStringLiteral("anxiety")}, // first rule wins
            {QStringLiteral("I feel good about my homework"), {QStringLiteral("work")},
                    QStringLiteral("positive")},
            {QStringLiteral("My ANXIETY is back"), {QStringLiteral("anxiety")}, std::nullopt},
            {QStringLiteral("such sadness"), {QStringLiteral("sad")}, QStringLiteral("sadness")},
            {QStringLiteral("worried about mental health therapy"),
                    {QStringLiteral("mental health"), QStringLiteral("therapy")}, QStringLiteral("anxiety")},
            {QStringLiteral("Work has me stressed"),
                    {QStringLiteral("stress"), QStringLiteral("stressed"), QStringLiteral("work")},
                    QStringLiteral("stress")},
            {QStringLiteral("depressed and overwhelmed"),
                    {QStringLiteral("depressed"), QStringLiteral("overwhelmed")}, QStringLiteral("sadness")},
            {QStringLiteral("nothing in particular"), {}, std::nullopt},
    };
    for (const Case &c : cases) {
        // Labels any failure with the sentence under test, since every case runs in one test.
        SCOPED_TRACE(c.words.toStdString());
        EXPECT_EQ(conversation::topicsIn(c.words), c.topics);
        EXPECT_EQ(conversation::feelingIn(c.words), c.feeling);
    }
}

// update() adds new topics and leaves known ones in place. A turn with no feeling leaves the last
// detected feeling as it was.
TEST(ConversationTracking, TopicsAreKeptOnceInFirstSeenOrderAndTheLatestFeelingWins)
{
    CallConversation call;
    // Set before any update, so "sleep" keeps first place when the first turn mentions it again.
    call.discussedTopics = {QStringLiteral("sleep")}; // preloaded
    call.update(QStringLiteral("work and sleep"));
    call.update(QStringLiteral("I'm sad about work"));
    call.update(QStringLiteral("nothing new"));
    EXPECT_EQ(call.discussedTopics,
            (QStringList {QStringLiteral("sleep"), QStringLiteral("work"), QStringLiteral("sad")}));
    // "sleep" shows up here as well because the first turn mentions it. A preloaded topic alone
    // would not be enough to put it in this list.
    EXPECT_EQ(call.currentSessionTopics,
            (QStringList {QStringLiteral("sleep"), QStringLiteral("work"), QStringLiteral("sad")}));
    // The intensity comes out as "moderate" even though no input word states an intensity.
    EXPECT_EQ(call.emotionalState,
            (TextMap {{QStringLiteral("primary"), QStringLiteral("sadness")},
                    {QStringLiteral("intensity"), QStringLiteral("moderate")}}));
}

// Topics take precedence over a remembered feeling. The feeling is read from the "previous" key.
// With neither, the first-time set of five greetings is used.
TEST(ConversationTracking, GreetingGroups)
{
    const TextMap feltStress {{QStringLiteral("previous"), QStringLiteral("stress")}};
    // With both "sleep" and a remembered stress, the greeting names only the topic.
    const auto one = conversation::greetingCandidates({QStringLiteral("sleep")}, feltStress);
    ASSERT_EQ(one.size(), 3);
    EXPECT_EQ(one[0],
            "Hey there! I'm Vovedi. I remember we talked about sleep last time. How are you feeling today?");
    const auto three = conversation::greetingCandidates(
            {QStringLiteral("stress"), QStringLiteral("stressed"), QStringLiteral("work")}, {});
    // When there are three topics, the greetings name just the first two, joined by " and ".
    EXPECT_EQ(three[1],
            "Hi! It's great to connect again. We discussed stress and stressed before - how are things going "
            "with that?");
    EXPECT_EQ(three[2],
            "Hello! Welcome back. I remember stress and stressed from our last conversation. What's on your "
            "mind today?");
    const auto feeling = conversation::greetingCandidates({}, feltStress);
    ASSERT_EQ(feeling.size(), 3);
    EXPECT_EQ(
            feeling[0], "Hey there! I'm Vovedi. Last time you were feeling stress. How are you doing today?");
    EXPECT_EQ(conversation::greetingCandidates({}, {}).size(), 5);
}

namespace {

// Each test gets a fresh preference file in temporary storage, with the log captured so the tests
// can check the messages.
struct MemoryFixture : ::testing::Test {
    LogCapture log;
    TempData data;
    PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};

    void saveCall(CrossSessionMemory &memory, QStringList topics, TextMap emotions = {})
    {
        // Runs the save coroutine to completion, so the store is updated before the next line.
        run(memory.save(store, std::move(topics), std::move(emotions)));
    }
};

} // namespace

// After three saves, ten topics have a count of 2 and one has a count of 1. The remembered list
// keeps the ten highest, while the frequency table still tracks all eleven.
TEST_F(MemoryFixture, EqualCountsKeepFirstCountedOrderAndOnlyTenTopicsAreRemembered)
{
    CrossSessionMemory memory;
    QStringList eleven;
    for (const QString &topic : conversation::topicKeywords().mid(0, 11))
        eleven.push_back(topic);
    // Ten topics in two calls, then one topic counted once.
    saveCall(memory, eleven.mid(1, 10));
    saveCall(memory, eleven.mid(1, 10));
    saveCall(memory, {eleven[0]});
    EXPECT_EQ(memory.crossSessionTopics, eleven.mid(1, 10));
    EXPECT_EQ(memory.topicFrequency.size(), 11);
    EXPECT_EQ(memory.topicFrequency.value(eleven[0]), 1);
    EXPECT_EQ(store.getStringList(QStringLiteral("cross_session_topics")), eleven.mid(1, 10));

    // Equal counts: the table's order, not the call's.
    CrossSessionMemory second;
    // Counts end as work 2, sleep 2, family 1. Work and sleep tie, so they keep the order in which
    // they were first counted, and the second call's ordering has no effect.
    saveCall(second, {QStringLiteral("work"), QStringLiteral("sleep")});
    saveCall(second, {QStringLiteral("sleep"), QStringLiteral("family"), QStringLiteral("work")});
    EXPECT_EQ(second.crossSessionTopics,
            (QStringList {QStringLiteral("work"), QStringLiteral("sleep"), QStringLiteral("family")}));
    // The frequencies are stored as JSON, in that same order.
    EXPECT_EQ(store.getString(QStringLiteral("cross_session_topic_frequency")),
            QStringLiteral("{\"work\":2,\"sleep\":2,\"family\":1}"));
    // "3 current session topics" counts the latest call's list, and "3 total tracked" counts the
    // frequency table.
    EXPECT_TRUE(log.contains(QStringLiteral(
            "💾 Saved cross-session memory: 3 current session topics, 3 total tracked topics")));
}

TEST_F(MemoryFixture, OnlyADetectedFeelingReplacesTheRememberedOne)
{
    CrossSessionMemory memory;
    // A feeling saved with only "primary" is stored with an intensity of "moderate" added.
    saveCall(memory, {}, {{QStringLiteral("primary"), QStringLiteral("stress")}});
    const auto stored = store.getString(QStringLiteral("cross_session_last_emotion"));
    EXPECT_EQ(stored, QStringLiteral("{\"primary\":\"stress\",\"intensity\":\"moderate\"}"));
    // A call that only carried the remembered feeling changes nothing.
    saveCall(memory, {}, {{QStringLiteral("previous"), QStringLiteral("stress")}});
    EXPECT_EQ(store.getString(QStringLiteral("cross_session_last_emotion")), stored);
    EXPECT_EQ(memory.lastEmotionalState.value(QStringLiteral("primary")), QStringLiteral("stress"));
}

TEST_F(MemoryFixture, LoadReadsBackWhatWasSavedAndStopsAtTheFirstBadValue)
{
    {
        CrossSessionMemory memory;
        saveCall(memory, {QStringLiteral("sleep"), QStringLiteral("work")},
                {{QStringLiteral("primary"), QStringLiteral("positive")}});
    }
    CrossSessionMemory loaded;
    loaded.load(store);
    EXPECT_EQ(loaded.crossSessionTopics, (QStringList {QStringLiteral("sleep"), QStringLiteral("work")}));
    EXPECT_EQ(loaded.topicFrequency.entries().size(), 2);
    EXPECT_EQ(loaded.lastEmotionalState.value(QStringLiteral("intensity")), QStringLiteral("moderate"));
    EXPECT_TRUE(log.contains(QStringLiteral("📚 Loaded cross-session memory: 2 topics, 2 frequency entries")));

    // Each case corrupts one stored key. The two flags say whether the topics and the frequencies
    // still load.
    struct Case {
        const char *key;
        QString value;
        bool topicsKept;
        bool frequencyKept;
    };
    // Loading runs in the order topics, frequency, emotion and stops at the first bad value. A
    // non-integer or non-JSON frequency therefore also loses the emotion, while a bad emotion
    // keeps both earlier values.
    const Case cases[] = {
            {"cross_session_topic_frequency", QStringLiteral("{\"sleep\":1.5}"), true, false},
            {"cross_session_topic_frequency", QStringLiteral("not json"), true, false},
            {"cross_session_last_emotion", QStringLiteral("{\"primary\":3}"), true, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.key);
        store.setString(QString::fromLatin1(c.key), c.value);
        // Read before the load, so the check can see exactly one more value quarantined.
        const int quarantined = store.quarantinedCount();
        CrossSessionMemory memory;
        log.clear();
        memory.load(store);
        EXPECT_TRUE(log.contains(QStringLiteral("Error loading cross-session memory: ")));
        EXPECT_EQ(memory.crossSessionTopics.size(), c.topicsKept ? 2 : 0);
        EXPECT_EQ(memory.topicFrequency.size(), c.frequencyKept ? 2 : 0);
        // Whichever value is bad, the emotion is never loaded.
        EXPECT_TRUE(memory.lastEmotionalState.isEmpty());
        // The quarantine count is checked only after flush().
        store.flush();
        EXPECT_EQ(store.quarantinedCount(), quarantined + 1);
        // Restore for the next case.
        CrossSessionMemory again;
        // Rewrites all three keys so the next case starts from a valid store.
        saveCall(again, {QStringLiteral("sleep"), QStringLiteral("work")},
                {{QStringLiteral("primary"), QStringLiteral("positive")}});
    }
}

using CallMemoryTest = CallFixture;

TEST_F(CallMemoryTest, FirstCallThenAStressedCallThenTheNextCallRemembersIt)
{
    // First call ever: no preload, a first-time greeting, no feeling.
    startListeningCall();
    // With no memory, the spoken greeting is one of the five first-time candidates.
    EXPECT_TRUE(conversation::greetingCandidates({}, {}).contains(tts->spoken.first()));
    EXPECT_FALSE(log.contains(QStringLiteral("📚 Loaded previous session topics")));
    userSays(QStringLiteral("Work has me stressed"));
    // A feeling detected during the call reaches the reply request as "primary" with "moderate"
    // intensity.
    EXPECT_EQ(engine->requests.last().context.emotionalState,
            (vovedi::TextMap {{QStringLiteral("primary"), QStringLiteral("stress")},
                    {QStringLiteral("intensity"), QStringLiteral("moderate")}}));
    finishReply();
    // The repeated "work" is counted once for the call, as the stored frequency further down
    // shows.
    userSays(QStringLiteral("work work work"));
    finishReply();
    service->endCall();
    // The memory is saved only after the end of the call has had time to settle.
    advance(600ms);
    EXPECT_TRUE(log.contains(
            QStringLiteral("💾 Saved cross-session memory: current session topics=[stress, stressed, work], "
                           "emotions={primary: stress, intensity: moderate}")));
    EXPECT_EQ(store.getStringList(QStringLiteral("cross_session_topics")),
            (QStringList {QStringLiteral("stress"), QStringLiteral("stressed"), QStringLiteral("work")}));
    EXPECT_EQ(store.getString(QStringLiteral("cross_session_topic_frequency")),
            QStringLiteral("{\"stress\":1,\"stressed\":1,\"work\":1}")); // once per call

    // The next service (a restart) preloads the memory into its first call.
    makeService();
    log.clear();
    service->startCall();
    // This leaves time for the preload and the first greeting to be spoken.
    advance(800ms);
    EXPECT_EQ(service->discussedTopics(),
            (QStringList {QStringLiteral("stress"), QStringLiteral("stressed"), QStringLiteral("work")}));
    // The surrounding spaces check that the preloaded topics are named as two whole words.
    EXPECT_TRUE(tts->spoken.first().contains(QStringLiteral(" stress and stressed ")));
    EXPECT_TRUE(log.contains(QStringLiteral("📚 Loaded previous session topics: [stress, stressed, work]")));
    EXPECT_TRUE(log.contains(
            QStringLiteral("💭 Loaded previous emotional state: {primary: stress, intensity: moderate}")));
    // Waits out the greeting before the user speaks.
    advance(speakingTime(tts->spoken.first()));
    userSays(QStringLiteral("hello again"));
    // The remembered feeling reaches the reply request under "previous", not "primary".
    EXPECT_EQ(engine->requests.last().context.emotionalState,
            (vovedi::TextMap {{QStringLiteral("previous"), QStringLiteral("stress")}}));
}

// A stored feeling with no stored topics leads to the feeling-based greeting.
TEST_F(CallMemoryTest, AFeelingWithoutTopicsIsGreetedByName)
{
    store.setString(QStringLiteral("cross_session_last_emotion"),
            QStringLiteral("{\"primary\":\"sadness\",\"intensity\":\"moderate\"}"));
    makeService();
    service->startCall();
    advance(800ms);
    EXPECT_TRUE(tts->spoken.first().contains(QStringLiteral("feeling sadness")));
    // The call carried only the remembered feeling: it is saved again, unchanged.
    advance(speakingTime(tts->spoken.first()));
    service->endCall();
    advance(600ms);
    // Nothing was detected during this call, so the save sees only the remembered feeling under
    // "previous". As tested above, that leaves the stored emotion unchanged.
    EXPECT_TRUE(log.contains(QStringLiteral("current session topics=[], emotions={previous: sadness}")));
    EXPECT_EQ(store.getString(QStringLiteral("cross_session_last_emotion")),
            QStringLiteral("{\"primary\":\"sadness\",\"intensity\":\"moderate\"}"));
}

// The achievement record: its stored form, and what the tolerant reader makes of other forms.

#include "models/reward.h"
#include "services/rewards/reward_service.h"

#include <gtest/gtest.h>

using namespace vovedi;

// Catalogue entry 4 must serialise to exactly this key order and text. The type is written as
// "RewardType." plus its name, and a missing unlock time as null. Reading it back must give an
// equal record.
TEST(Reward, StoredFormIsExactAndReadsBack)
{
    Reward reward = RewardService::catalogue().at(4);
    EXPECT_EQ(reward.toMap().dump(),
            R"({"id":"meditation_1","title":"First Meditation","description":"Complete your first meditation",)"
            R"("icon":"🧘","type":"RewardType.meditation","points":25,"isUnlocked":false,"unlockedAt":null,)"
            R"("requirement":1})");
    EXPECT_EQ(Reward::fromMap(reward.toMap()), reward);

    reward.isUnlocked = true;
    // The last two fields give 120 milliseconds and 7 microseconds, which the stored form writes
    // as the six fraction digits ".120007".
    reward.unlockedAt = *LocalDateTime::fromLocalFields(2026, 3, 7, 9, 5, 0, 120, 7);
    EXPECT_EQ(reward.toMap()["unlockedAt"], "2026-03-07T09:05:00.120007");
    // Goes through dump and parse, not only the in-memory JSON, so the text form itself must carry
    // the full unlock time.
    EXPECT_EQ(Reward::fromMap(nlohmann::ordered_json::parse(reward.toMap().dump())), reward);
}

// Missing or null fields take defaults: type streak, 0 points, locked, no time. An unknown type
// name, or one without the "RewardType." prefix, also falls back to streak. A field of the wrong
// JSON kind, or a top level that is not an object, throws invalid_argument.
TEST(Reward, ReaderTakesDefaultsAndRejectsWrongKinds)
{
    struct Case {
        const char *json;
        bool readable;
        // The defaults a readable case expects unless it lists its own type or points.
        RewardType type = RewardType::streak;
        int points = 0;
    };
    const Case cases[] = {
            {R"({})", true},
            {R"({"type":"RewardType.voice","points":75})", true, RewardType::voice, 75},
            {R"({"type":"RewardType.explorer"})", true, RewardType::explorer},
            {R"({"type":"RewardType.dancing","points":5})", true, RewardType::streak, 5},
            {R"({"type":"voice"})", true, RewardType::streak},
            {R"({"points":null,"unlockedAt":null,"title":null})", true},
            {R"({"points":"25"})", false},
            {R"({"points":2.5})", false},
            {R"({"isUnlocked":"yes"})", false},
            {R"({"unlockedAt":"yesterday"})", false},
            {R"({"title":7})", false},
            {R"([1,2])", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto map = nlohmann::ordered_json::parse(c.json);
        if (!c.readable) {
            EXPECT_THROW((void)Reward::fromMap(map), std::invalid_argument);
            continue;
        }
        const Reward reward = Reward::fromMap(map);
        EXPECT_EQ(reward.type, c.type);
        EXPECT_EQ(reward.points, c.points);
        EXPECT_FALSE(reward.isUnlocked);
        EXPECT_FALSE(reward.unlockedAt.has_value());
    }
}

// Pins all 28 ids in order, because stored progress is restored by position. The points over the
// whole catalogue sum to 2940.
TEST(Reward, CatalogueOrderAndEntries)
{
    const QList<Reward> catalogue = RewardService::catalogue();
    QStringList ids;
    int points = 0;
    for (const Reward &reward : catalogue) {
        ids << reward.id;
        points += reward.points;
        EXPECT_FALSE(reward.isUnlocked);
    }
    EXPECT_EQ(ids.join(u' '),
            QStringLiteral("streak_3 streak_7 streak_14 streak_30 meditation_1 meditation_5 meditation_10 "
                           "meditation_25 meditation_50 mood_3 mood_7 mood_14 mood_30 journal_1 journal_5 "
                           "journal_10 journal_25 journal_50 workout_1 workout_5 workout_10 nutrition_1 "
                           "nutrition_7 sleep_1 sleep_7 voice_1 voice_5 explorer"));
    EXPECT_EQ(points, 2940);
    const Reward &explorer = catalogue.last();
    EXPECT_EQ(explorer.icon, QString::fromUtf8("\U0001F5FA\uFE0F"));
    EXPECT_EQ(explorer.description, QStringLiteral("Try all main features (mood, journal, meditation, workout)"));
    EXPECT_EQ(explorer.type, RewardType::explorer);
    EXPECT_EQ(explorer.requirement, 4);
    // Index 9 is the first mood entry, after four streak and five meditation entries.
    EXPECT_EQ(catalogue.at(9).title, QStringLiteral("Mood Tracker"));
    EXPECT_EQ(catalogue.at(9).type, RewardType::mood);
}

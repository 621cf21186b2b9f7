// What the reward service keeps in the store: restoring it, and keeping aside what it cannot
// read so that the next save destroys nothing earned. The coin shop.

#include "rewards_fixture.h"

#include "log_capture.h"

using namespace vovedi;
using namespace vovedi::test;
using Purchase = RewardService::Purchase;

namespace {

// Builds the stored JSON text of the catalogue's first entry, marked unlocked with a fixed local
// unlock time. Tests use it to seed one earned entry, which they then expect back with the id
// "streak_3".
QString unlockedFirstEntry()
{
    Reward first = RewardService::catalogue().first();
    first.isUnlocked = true;
    first.unlockedAt = *LocalDateTime::fromLocalFields(2026, 1, 2, 20, 15);
    return QString::fromStdString(first.toMap().dump());
}

} // namespace

// On an empty store, start() must report zero points, coins and streak. It must also report no
// activity counts, all 28 catalogue entries locked and nothing purchased.
TEST_F(RewardsFixture, FreshStartHasNothingEarned)
{
    RewardService &service = start();
    EXPECT_EQ(service.totalPoints(), 0);
    EXPECT_EQ(service.coins(), 0);
    EXPECT_EQ(service.currentStreak(), 0);
    EXPECT_TRUE(service.activityCounts().isEmpty());
    EXPECT_EQ(service.getLockedRewards().size(), 28);
    EXPECT_TRUE(service.getUnlockedRewards().isEmpty());
    EXPECT_TRUE(service.purchasedItems().isEmpty());
}

// Seeds a full rewards list plus counters and counts. Entry 1 has a changed title and type, and
// one extra entry sits past the catalogue's end. The test expects stored fields to replace the
// catalogue's own at the same position, and the list to stay at 28 entries.
TEST_F(RewardsFixture, StoredProgressIsRestoredByPosition)
{
    Reward renamed = RewardService::catalogue().at(1);
    renamed.title = QStringLiteral("Old title");
    renamed.type = RewardType::voice;
    QStringList stored {unlockedFirstEntry(), QString::fromStdString(renamed.toMap().dump())};
    for (const Reward &reward : RewardService::catalogue().mid(2))
        stored << QString::fromStdString(reward.toMap().dump());
    // This entry lies beyond the 28 catalogue positions, so it must not be added; the size is
    // asserted as 28 below.
    stored << QStringLiteral(R"({"id":"beyond_the_catalogue"})");
    store->setInt(key(RewardService::kTotalPointsKey), 50);
    store->setInt(key(RewardService::kCurrentStreakKey), 3);
    store->setInt(key(RewardService::kCoinsKey), 40);
    // Activity counts are stored as one JSON object text keyed by activity name and are read back
    // per name through countOf.
    store->setString(key(RewardService::kActivityCountsKey), QStringLiteral(R"({"yoga":2,"mood":4})"));
    store->setStringList(key(RewardService::kRewardsKey), stored);

    RewardService &service = start();
    EXPECT_EQ(service.totalPoints(), 50);
    EXPECT_EQ(service.currentStreak(), 3);
    EXPECT_EQ(service.coins(), 40);
    EXPECT_EQ(service.countOf(QStringLiteral("mood")), 4);
    EXPECT_EQ(service.countOf(QStringLiteral("yoga")), 2);
    ASSERT_EQ(service.rewards().size(), 28);
    EXPECT_EQ(unlockedIds(), QStringList {QStringLiteral("streak_3")});
    EXPECT_EQ(service.rewards().first().unlockedAt, LocalDateTime::fromLocalFields(2026, 1, 2, 20, 15));
    // The stored texts win over the built ones.
    EXPECT_EQ(service.rewards().at(1).title, QStringLiteral("Old title"));
    EXPECT_EQ(service.rewards().at(1).type, RewardType::voice);
}

// With a one-entry stored list, position 0 comes from the store. Positions 1 onward must equal the
// catalogue's freshly built entries.
TEST_F(RewardsFixture, ShortStoredListRestoresItsEntriesAndBuildsTheRest)
{
    store->setStringList(key(RewardService::kRewardsKey), {unlockedFirstEntry()});
    RewardService &service = start();
    EXPECT_EQ(unlockedIds(), QStringList {QStringLiteral("streak_3")});
    EXPECT_EQ(service.rewards().mid(1), RewardService::catalogue().mid(1));
}

// A value that stops the load, and the next save: what could not be read, and what the load
// never reached, must still be in the quarantine afterwards.
TEST_F(RewardsFixture, UnreadableValueStopsTheLoadAndNothingEarnedIsLost)
{
    // Each case replaces one seeded key with an unreadable value. The results show the load order:
    // points, then coins, then activity counts, then rewards, stopping at the first bad value. For
    // example, coins as text keeps points at 50 but leaves coins at 0.
    struct Case {
        const char *what;
        const char *key;
        PreferenceValue value;
        int points; // in memory after the load
        int coins;
        bool firstUnlocked;
        // Counts the unreadable value plus every seeded key the load never reached. Unreadable
        // points give 4 (points, coins, counts, rewards); unreadable counts give 2; an unreadable
        // rewards list gives 1.
        int quarantined; // values kept aside
    };
    const Case cases[] = {
            {"points as text", RewardService::kTotalPointsKey, QStringLiteral("50"), 0, 0, false, 4},
            {"coins as text", RewardService::kCoinsKey, QStringLiteral("40"), 50, 0, false, 3},
            {"counts not JSON", RewardService::kActivityCountsKey, QStringLiteral("{mood:"), 50, 40, false, 2},
            {"a count not an integer", RewardService::kActivityCountsKey, QStringLiteral(R"({"mood":1.5})"), 50,
                    40, false, 2},
            {"counts not an object", RewardService::kActivityCountsKey, QStringLiteral("[1]"), 50, 40, false, 2},
            {"rewards not a list", RewardService::kRewardsKey, qint64(3), 50, 40, false, 1},
            {"second reward not JSON", RewardService::kRewardsKey,
                    QStringList {unlockedFirstEntry(), QStringLiteral("{oops")}, 50, 40, true, 1},
    };
    int caseNumber = 0;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Drops the previous case's service before the store it was built on is replaced. Each
        // case then opens its own database file, so quarantine counts never add up across cases.
        rewards.reset();
        store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("case%1.sqlite").arg(++caseNumber)));
        store->setInt(key(RewardService::kTotalPointsKey), 50);
        store->setInt(key(RewardService::kCoinsKey), 40);
        store->setString(key(RewardService::kActivityCountsKey), QStringLiteral(R"({"mood":1})"));
        store->setStringList(key(RewardService::kRewardsKey), {unlockedFirstEntry()});
        // Removes the key, then writes it with the setter that matches the type the variant holds.
        // The bad value thus replaces the seeded one whatever its kind.
        std::visit([&](const auto &value) {
            const QString name = key(c.key);
            using T = std::decay_t<decltype(value)>;
            store->remove(name);
            if constexpr (std::is_same_v<T, qint64>)
                store->setInt(name, value);
            else if constexpr (std::is_same_v<T, QString>)
                store->setString(name, value);
            else if constexpr (std::is_same_v<T, QStringList>)
                store->setStringList(name, value);
        }, c.value);

        // Captures log output during start so the load's error line can be checked below.
        LogCapture log;
        RewardService &service = start();
        EXPECT_EQ(service.totalPoints(), c.points);
        EXPECT_EQ(service.coins(), c.coins);
        EXPECT_EQ(service.rewards().first().isUnlocked, c.firstUnlocked);
        // Every case, including a bad second reward entry, must log the load error. On failure,
        // log.dump() shows what was captured.
        EXPECT_TRUE(log.contains(QStringLiteral("Error loading rewards: "))) << log.dump();
        EXPECT_EQ(store->quarantinedCount(), c.quarantined);
    }
}

// Starts with 120 coins. Guided Meditations costs 100 (120 to 20), and buying it again reports
// alreadyOwned without a charge. The theme is refused at 20 coins, and an unknown name reports
// unknownItem. Points stay at 120 and no reward unlocks through shopping.
TEST_F(RewardsFixture, ShopTakesCoinsOnceAndRemembersTheItem)
{
    const QString theme = QStringLiteral("🎨 Custom Theme");
    const QString meditations = QStringLiteral("🧘 Guided Meditations");
    store->setInt(key(RewardService::kTotalPointsKey), 120);
    store->setInt(key(RewardService::kCoinsKey), 120);
    RewardService &service = start();

    struct Step {
        QString item;
        Purchase outcome;
        int coinsAfter;
    };
    const Step steps[] = {
            {meditations, Purchase::purchased, 20},
            {meditations, Purchase::alreadyOwned, 20},
            {theme, Purchase::notEnoughCoins, 20},
            {QStringLiteral("Gold Star"), Purchase::unknownItem, 20},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.item.toStdString());
        // The purchase result is taken through run before the balance is compared with the step's
        // expected value.
        EXPECT_EQ(run(service.purchaseItem(step.item)), step.outcome);
        EXPECT_EQ(service.coins(), step.coinsAfter);
    }
    EXPECT_EQ(service.purchasedItems(), QStringList {meditations});
    EXPECT_EQ(service.totalPoints(), 120);
    EXPECT_TRUE(service.getUnlockedRewards().isEmpty());

    // restart waits for pending saves, reopens the file and builds a new service. The balance and
    // the owned item below must therefore come from what was written.
    RewardService &again = restart();
    EXPECT_EQ(again.coins(), 20);
    EXPECT_EQ(again.totalPoints(), 120);
    EXPECT_TRUE(again.owns(meditations));
    // Purchased items are stored as a string list under their own key.
    EXPECT_EQ(store->getStringList(key(RewardService::kPurchasedItemsKey)), QStringList {meditations});
}

// With zero coins, a purchase is refused and the purchased-items key is never written, not even as
// an empty list.
TEST_F(RewardsFixture, ShopWithNoCoinsChangesNothing)
{
    RewardService &service = start();
    EXPECT_EQ(run(service.purchaseItem(QStringLiteral("🎨 Custom Theme"))), Purchase::notEnoughCoins);
    EXPECT_EQ(service.coins(), 0);
    EXPECT_TRUE(service.purchasedItems().isEmpty());
    EXPECT_FALSE(store->contains(key(RewardService::kPurchasedItemsKey)));
}

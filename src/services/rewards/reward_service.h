#pragma once

// Points, coins, the daily streak and the catalogue of 28 achievements. The counts per kind
// of activity and the streak come from the activity service's persisted log once it is
// linked; every achievement whose requirement is met unlocks, once and for good, crediting
// its points as points and as coins. Coins buy the shop's items.
//
// Everything is kept in the preference store under total_points, current_streak, coins,
// activity_counts (a JSON object), rewards (one JSON text per catalogue entry) and
// purchased_items. A stored value that cannot be read stops the load; it and every value the
// load did not reach are set aside in the store's quarantine before anything overwrites them.

#include "core/observable.h"
#include "core/ordered_map.h"
#include "core/persisted_json_list.h"
#include "core/save_tracker.h"
#include "models/reward.h"
#include "services/activity/activity_service.h"

#include <QCoroTask>
#include <QDate>
#include <QList>
#include <QPointer>
#include <QStringList>
#include <QtQmlIntegration>

#include <functional>
#include <optional>
#include <tuple>

namespace vovedi {

class Clock;
class PreferenceStore;

class RewardService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(int totalPoints READ totalPoints NOTIFY changed)
    Q_PROPERTY(int currentStreak READ currentStreak NOTIFY changed)
    Q_PROPERTY(int coins READ coins NOTIFY changed)
    Q_PROPERTY(QStringList purchasedItems READ purchasedItems NOTIFY changed)
public:
    static constexpr auto kTotalPointsKey = "total_points";
    static constexpr auto kCurrentStreakKey = "current_streak";
    static constexpr auto kCoinsKey = "coins";
    static constexpr auto kActivityCountsKey = "activity_counts";
    static constexpr auto kRewardsKey = "rewards";
    static constexpr auto kPurchasedItemsKey = "purchased_items";

    // The activity types counted, in the order they are counted.
    static const QStringList &countedTypes();
    // The catalogue as built: every entry locked, in catalogue order.
    static QList<Reward> catalogue();

    struct ShopItem {
        QString name;
        QString description;
        int price = 0;
    };
    static const QList<ShopItem> &shopItems();

    enum class Purchase { purchased, notEnoughCoins, alreadyOwned, unknownItem, notSaved };

    RewardService(PreferenceStore &store, Clock &clock, QObject *parent = nullptr);

    [[nodiscard]] int totalPoints() const { return m_totalPoints; }
    [[nodiscard]] int currentStreak() const { return m_currentStreak; }
    [[nodiscard]] int coins() const { return m_coins; }
    [[nodiscard]] const OrderedMap<int> &activityCounts() const { return m_activityCounts; }
    // The count under `type` in activityCounts(), 0 when missing.
    [[nodiscard]] int countOf(const QString &type) const;
    [[nodiscard]] const QList<Reward> &rewards() const { return m_rewards.items(); }
    [[nodiscard]] QList<Reward> getUnlockedRewards() const;
    [[nodiscard]] QList<Reward> getLockedRewards() const;
    // The measure the reward's requirement applies to: the streak, a count, or for the
    // explorer how many of mood, journal, meditation and workout were done at least once.
    [[nodiscard]] int getProgressForReward(const Reward &reward) const;
    [[nodiscard]] QStringList purchasedItems() const { return m_purchasedItems; }
    [[nodiscard]] bool owns(const QString &itemName) const { return m_purchasedItems.contains(itemName); }

    // Links the activity log: counts and streak follow it from now on, re-read after every
    // recorded activity. Linking again to the same service changes nothing.
    Q_INVOKABLE void setActivityService(vovedi::ActivityService *activityService);
    // Re-reads counts and streak and unlocks what they earn; nothing before the link.
    Q_INVOKABLE void checkForNewAchievements();

    // With enough coins: takes the price, records the item as owned and saves. Owning an item
    // unlocks nothing. Resumes once the purchase is saved (notSaved when it could not be).
    QCoro::Task<Purchase> purchaseItem(QString itemName);

    // The streak of consecutive local calendar days with activity, ending today or yesterday.
    // Each day counts its whole 24-hour periods from its local midnight to `now`: the newest
    // day must be 0 or 1 periods back, and each older day exactly one more than the day after
    // it. Only the days of the run are looked at, however long the history; a day after today
    // (the clock was set back) is not part of it.
    [[nodiscard]] static int streakOf(const std::function<bool(QDate)> &isActiveDay, LocalDateTime now);

    // Resumes once every save started so far has ended; false when one failed.
    QCoro::Task<bool> settled() const;

private:
    [[nodiscard]] static qint64 dayOffset(QDate day, LocalDateTime now);
    void _initializeRewards();
    void _loadData();
    void _updateActivityCounts();
    void _calculateStreak();
    void _checkAllRewards();
    [[nodiscard]] bool isMet(const Reward &reward) const;
    QCoro::Task<bool> _saveData();

    PreferenceStore &m_store;
    Clock &m_clock;
    QPointer<ActivityService> m_activity;
    // What the streak was last computed for (the date, the hour, whether today had activity):
    // the run cannot change until one of them does, so most recordings skip the walk.
    std::optional<std::tuple<QDate, int, bool>> m_streakComputedFor;
    int m_totalPoints = 0;
    int m_currentStreak = 0;
    int m_coins = 0;
    OrderedMap<int> m_activityCounts;
    PersistedJsonList<Reward> m_rewards;
    QStringList m_purchasedItems;
    SaveTracker m_saves;
};

} // namespace vovedi

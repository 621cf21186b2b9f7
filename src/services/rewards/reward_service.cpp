/*
 * Keeps the achievement rewards, points, coins, current streak, per-type activity counts and
 * purchased shop items, each stored under its own preference key. The constructor installs the
 * built-in catalogue, then restores the stored values in a fixed order. If a value cannot be read,
 * that key is quarantined along with any later keys that are stored. Once an activity service is
 * linked and its log has loaded, each recorded activity copies the log's counts and recomputes the
 * streak. It then unlocks each catalogue entry whose requirement is now met, adding its points to
 * both points and coins, saves and notifies. Purchases spend coins and store the owned item names.
 */
#include "services/rewards/reward_service.h"

#include "core/clock.h"
#include "core/log_safe_error.h"
#include "core/logging.h"
#include "core/preference_store.h"
#include "services/activity/activity_service.h"

#include <algorithm>
#include <array>
#include <limits>
#include <stdexcept>

namespace vovedi {

using namespace Qt::StringLiterals;

namespace {

// The main features the explorer must have tried.
const std::array<QString, 4> kExplored {u"mood"_s, u"journal"_s, u"meditation"_s, u"workout"_s};

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// A missing value reads as 0. A value that does not fit an int throws std::out_of_range naming the
// key, which _loadData catches to quarantine that key.
int storedInt(const PreferenceStore &store, const char *name)
{
    const qint64 value = store.getInt(key(name)).value_or(0);
    if (value < std::numeric_limits<int>::min() || value > std::numeric_limits<int>::max())
        throw std::out_of_range(std::string(name) + " is out of range");
    return static_cast<int>(value);
}

// Malformed text throws the JSON parser's exception; a non-object or a non-integer value throws
// invalid_argument. The ordered JSON type keeps the stored key order in the map.
OrderedMap<int> countsFromJson(const QString &text)
{
    const auto json = nlohmann::ordered_json::parse(text.toStdString());
    if (!json.is_object())
        throw std::invalid_argument("activity counts are not a JSON object");
    OrderedMap<int> counts;
    for (auto it = json.begin(); it != json.end(); ++it) {
        if (!it.value().is_number_integer())
            throw std::invalid_argument("activity count \"" + it.key() + "\" is not an integer");
        counts.set(QString::fromStdString(it.key()), it.value().get<int>());
    }
    return counts;
}

// Writes the counts in the map's order, in the form countsFromJson reads back.
QString countsToJson(const OrderedMap<int> &counts)
{
    nlohmann::ordered_json json = nlohmann::ordered_json::object();
    for (const auto &[type, count] : counts)
        json[type.toStdString()] = count;
    return QString::fromStdString(json.dump());
}

} // namespace

// The activity types whose counts are copied from the activity log on each update.
const QStringList &RewardService::countedTypes()
{
    static const QStringList types {
            u"meditation"_s, u"mood"_s, u"journal"_s, u"workout"_s, u"nutrition"_s, u"sleep"_s, u"voice"_s};
    return types;
}

// Built fresh on each call: every entry is locked with no unlock time, and the last argument is
// the requirement that progress is compared with. The order matters, because stored entries are
// restored by position.
QList<Reward> RewardService::catalogue()
{
    const auto entry = [](const char16_t *id, const char16_t *title, const char16_t *description,
                               const char16_t *icon, RewardType type, int points, int requirement) {
        return Reward {QString::fromUtf16(id), QString::fromUtf16(title), QString::fromUtf16(description),
                QString::fromUtf16(icon), type, points, false, std::nullopt, requirement};
    };
    using enum RewardType;
    return {
            entry(u"streak_3", u"Getting Started", u"Maintain a 3-day streak", u"🔥", streak, 50, 3),
            entry(u"streak_7", u"Week Warrior", u"Maintain a 7-day streak", u"🔥", streak, 100, 7),
            entry(u"streak_14", u"Consistency Master", u"Maintain a 14-day streak", u"🔥", streak, 200, 14),
            entry(u"streak_30", u"Monthly Master", u"Maintain a 30-day streak", u"🔥", streak, 500, 30),
            entry(u"meditation_1", u"First Meditation", u"Complete your first meditation", u"🧘", meditation,
                    25, 1),
            entry(u"meditation_5", u"Mindful Beginner", u"Complete 5 meditations", u"🧘", meditation, 50, 5),
            entry(u"meditation_10", u"Mindful Master", u"Complete 10 meditations", u"🧘", meditation, 100, 10),
            entry(u"meditation_25", u"Meditation Expert", u"Complete 25 meditations", u"🧘", meditation, 200,
                    25),
            entry(u"meditation_50", u"Zen Master", u"Complete 50 meditations", u"🧘", meditation, 300, 50),
            entry(u"mood_3", u"Mood Tracker", u"Track your mood for 3 days", u"😊", mood, 25, 3),
            entry(u"mood_7", u"Mood Observer", u"Track your mood for 7 days", u"😊", mood, 50, 7),
            entry(u"mood_14", u"Mood Analyst", u"Track your mood for 14 days", u"😊", mood, 100, 14),
            entry(u"mood_30", u"Mood Master", u"Track your mood for 30 days", u"😊", mood, 150, 30),
            entry(u"journal_1", u"First Entry", u"Write your first journal entry", u"📝", journal, 20, 1),
            entry(u"journal_5", u"Regular Writer", u"Write 5 journal entries", u"📝", journal, 50, 5),
            entry(u"journal_10", u"Dedicated Writer", u"Write 10 journal entries", u"📝", journal, 75, 10),
            entry(u"journal_25", u"Storyteller", u"Write 25 journal entries", u"📝", journal, 150, 25),
            entry(u"journal_50", u"Author", u"Write 50 journal entries", u"📝", journal, 200, 50),
            entry(u"workout_1", u"First Workout", u"Complete your first workout", u"💪", workout, 30, 1),
            entry(u"workout_5", u"Fitness Enthusiast", u"Complete 5 workouts", u"💪", workout, 75, 5),
            entry(u"workout_10", u"Fitness Warrior", u"Complete 10 workouts", u"💪", workout, 150, 10),
            entry(u"nutrition_1", u"First Meal Log", u"Log your first meal", u"🍎", nutrition, 20, 1),
            entry(u"nutrition_7", u"Nutrition Tracker", u"Log meals for 7 days", u"🍎", nutrition, 50, 7),
            entry(u"sleep_1", u"First Sleep Log", u"Log your first sleep entry", u"😴", sleep, 20, 1),
            entry(u"sleep_7", u"Sleep Tracker", u"Log sleep for 7 days", u"😴", sleep, 50, 7),
            entry(u"voice_1", u"First Voice Memo", u"Record your first voice memo", u"🎤", voice, 25, 1),
            entry(u"voice_5", u"Voice Recorder", u"Record 5 voice memos", u"🎤", voice, 75, 5),
            entry(u"explorer", u"Explorer", u"Try all main features (mood, journal, meditation, workout)",
                    u"🗺\uFE0F", explorer, 100, 4),
    };
}

// The fixed shop: name (matched exactly by purchaseItem), description and price in coins.
const QList<RewardService::ShopItem> &RewardService::shopItems()
{
    static const QList<ShopItem> items {
            {u"🎨 Custom Theme"_s, u"Unlock custom app themes"_s, 50},
            {u"📊 Advanced Stats"_s, u"Detailed progress analytics"_s, 75},
            {u"🔔 Smart Reminders"_s, u"Personalized notifications"_s, 60},
            {u"📝 Premium Journal"_s, u"Enhanced journal features"_s, 80},
            {u"🧘 Guided Meditations"_s, u"Premium meditation content"_s, 100},
    };
    return items;
}

RewardService::RewardService(PreferenceStore &store, Clock &clock, QObject *parent)
    : Observable(parent),
      m_store(store),
      m_clock(clock),
      m_rewards({key(kRewardsKey), ListOrder::oldestFirst, KeepOnFailure::recordsBefore, lcRewards,
              u"Error loading rewards: "_s, u"Error saving rewards: "_s})
{
    // The catalogue must be in place before the load, since stored entries replace it by position.
    _initializeRewards();
    // The store answers from memory, so the stored progress is in place before anyone can
    // link the activity log: the load and the first update never race.
    _loadData();
}

int RewardService::countOf(const QString &type) const
{
    // A type never counted reads as 0.
    return m_activityCounts.value(type).value_or(0);
}

QList<Reward> RewardService::getUnlockedRewards() const
{
    QList<Reward> unlocked;
    for (const Reward &reward : rewards())
        if (reward.isUnlocked)
            unlocked.push_back(reward);
    return unlocked;
}

QList<Reward> RewardService::getLockedRewards() const
{
    QList<Reward> locked;
    for (const Reward &reward : rewards())
        if (!reward.isUnlocked)
            locked.push_back(reward);
    return locked;
}

// Streak rewards use the current streak. The explorer uses how many of the four main features have
// a nonzero count. Every other reward uses the count stored under its type's name.
int RewardService::getProgressForReward(const Reward &reward) const
{
    switch (reward.type) {
    case RewardType::streak:
        return m_currentStreak;
    case RewardType::explorer:
        return static_cast<int>(std::count_if(kExplored.begin(), kExplored.end(),
                [this](const QString &type) { return countOf(type) > 0; }));
    default:
        return countOf(rewardTypeName(reward.type));
    }
}

bool RewardService::isMet(const Reward &reward) const
{
    if (reward.type == RewardType::explorer)
        return getProgressForReward(reward) == 4;
    return getProgressForReward(reward) >= reward.requirement;
}

void RewardService::_initializeRewards()
{
    m_rewards.assign(catalogue());
}

void RewardService::_loadData()
{
    // Ours alone, so read whatever became of the others.
    try {
        // A failure here quarantines only this key; the load of the other values goes on
        // regardless.
        m_purchasedItems = m_store.getStringList(key(kPurchasedItemsKey)).value_or(QStringList());
    } catch (const std::exception &error) {
        const QString reason = QString::fromUtf8(error.what());
        qCWarning(lcRewards).noquote() << u"Error loading purchased items: "_s + reason;
        m_store.quarantine(key(kPurchasedItemsKey), reason);
    }

    // In this order; a value that cannot be read ends the load there.
    const QStringList keys {key(kTotalPointsKey), key(kCurrentStreakKey), key(kCoinsKey),
            key(kActivityCountsKey), key(kRewardsKey)};
    // Counts the values read so far, so after an exception keys.at(step) is the key that failed.
    qsizetype step = 0;
    try {
        m_totalPoints = storedInt(m_store, kTotalPointsKey);
        ++step;
        m_currentStreak = storedInt(m_store, kCurrentStreakKey);
        ++step;
        m_coins = storedInt(m_store, kCoinsKey);
        ++step;
        if (const auto counts = m_store.getString(key(kActivityCountsKey)))
            m_activityCounts = countsFromJson(*counts);
        ++step;
    } catch (const std::exception &error) {
        const QString reason = logSafeError(error);
        qCWarning(lcRewards).noquote() << u"Error loading rewards: "_s + reason;
        m_store.quarantine(keys.at(step), reason);
    }
    // Complete only when all four plain values were read (step 4). Example: if coins throws, step
    // stays 2, coins is quarantined here, and below the activity counts and rewards keys are set
    // aside if stored.
    bool complete = step == keys.size() - 1;
    if (complete) {
        // Restored by position: a stored entry replaces the catalogue entry at its place,
        // texts and all; entries beyond the catalogue are ignored, catalogue entries beyond
        // the stored ones keep their built form. An unreadable entry keeps those before it.
        complete = m_rewards.load(m_store);
        QList<Reward> merged = catalogue();
        // Example: the catalogue has 28 entries. With 30 stored, the last 2 are dropped; with 10
        // stored, entries 10 to 27 keep their built form.
        const qsizetype restored = std::min(m_rewards.size(), merged.size());
        for (qsizetype i = 0; i < restored; ++i)
            merged[i] = m_rewards.items().at(i);
        m_rewards.assign(std::move(merged));
        // Moves past the rewards key, so the loop below finds no later key to set aside.
        ++step;
    }
    if (!complete) {
        // The next save writes every key: what the load did not reach is kept aside first.
        for (qsizetype later = step + 1; later < keys.size(); ++later)
            if (m_store.contains(keys.at(later)))
                m_store.quarantine(keys.at(later), u"not read after an earlier value failed to load"_s);
        return;
    }
    // Listeners are notified only after a complete load.
    notifyListeners();
}

void RewardService::setActivityService(ActivityService *activityService)
{
    if (m_activity == activityService)
        return;
    // The old service's connections and recorded-activity callback are dropped before the new one
    // is hooked up.
    if (m_activity) {
        disconnect(m_activity, nullptr, this, nullptr);
        m_activity->setOnActivityRecorded({});
    }
    m_activity = activityService;
    if (!activityService)
        return;
    // The callback is held by the activity service, so the QPointer makes it do nothing once this
    // object is destroyed.
    QPointer<RewardService> self(this);
    activityService->setOnActivityRecorded([self] {
        if (self)
            self->checkForNewAchievements();
    });
    // The log's counts and days are whole once it has been read; until then the stored
    // figures stand, so a start never saves counts that are still coming in.
    connect(activityService, &ActivityService::logLoaded, this, [this] {
        // Clearing the cached key forces the streak to be recomputed from the freshly read log.
        m_streakComputedFor.reset();
        checkForNewAchievements();
    });
    m_streakComputedFor.reset();
    checkForNewAchievements();
}

void RewardService::checkForNewAchievements()
{
    // Until the log has loaded nothing is updated, so the stored counts and streak stand.
    if (m_activity && m_activity->isLogLoaded())
        _updateActivityCounts();
}

void RewardService::_updateActivityCounts()
{
    if (!m_activity)
        return;
    for (const QString &type : countedTypes())
        m_activityCounts.set(type,
                static_cast<int>(std::min<qint64>(m_activity->countOf(type), std::numeric_limits<int>::max())));
    _calculateStreak();
    _checkAllRewards();
    // The save is started without waiting for it, and its result is not checked here.
    _saveData();
    notifyListeners();
}

void RewardService::_calculateStreak()
{
    if (!m_activity)
        return;
    const ActivityService &activity = *m_activity;
    const LocalDateTime now = m_clock.now();
    const QDate today = now.date();
    // The streak is recomputed only when the date, the hour or today's active state has changed.
    // Repeated updates within an hour stay cheap, while a new day or today's first activity still
    // counts.
    const std::tuple<QDate, int, bool> key {today, now.hour(), activity.isActiveDay(today)};
    if (m_streakComputedFor == key)
        return;
    m_currentStreak = streakOf([&activity](QDate day) { return activity.isActiveDay(day); }, now);
    m_streakComputedFor = key;
}

// Walks back from today (or from yesterday when today is inactive) while days are active, stopping
// at the first day whose offset breaks the sequence. Example: now is Wednesday 10:00, today
// inactive, Tuesday, Monday and Sunday active. Their offsets are 1 (34 h), 2 and 3, so the streak
// is 3.
int RewardService::streakOf(const std::function<bool(QDate)> &isActiveDay, LocalDateTime now)
{
    const QDate today = now.date();
    int streak = 0;
    qint64 previous = -1;
    for (QDate day = isActiveDay(today) ? today : today.addDays(-1); isActiveDay(day); day = day.addDays(-1)) {
        const qint64 offset = dayOffset(day, now);
        // The first counted day must be at offset 0 or 1; after that, any offset that is not
        // exactly one more than the previous ends the streak.
        if (streak == 0 ? offset != 0 && offset != 1 : offset != previous + 1)
            break;
        ++streak;
        previous = offset;
    }
    return streak;
}

qint64 RewardService::dayOffset(QDate day, LocalDateTime now)
{
    constexpr qint64 kDayUs = qint64(24) * 60 * 60 * 1000 * 1000;
    const LocalDateTime midnight = LocalDateTime::fromQDateTime(day.startOfDay());
    // Whole 24-hour periods from the day's start to now. Example: a start 34 hours before now
    // gives 1.
    return (now - midnight).count() / kDayUs; // whole periods, truncated toward zero
}

void RewardService::_checkAllRewards()
{
    // An indexed loop, because replaceAt changes the list during the walk. Each unlock saves and
    // notifies at once.
    for (qsizetype i = 0; i < m_rewards.size(); ++i) {
        const Reward &current = m_rewards.items().at(i);
        if (current.isUnlocked || !isMet(current))
            continue;
        Reward unlocked = current;
        unlocked.isUnlocked = true;
        unlocked.unlockedAt = m_clock.now();
        m_rewards.replaceAt(i, unlocked);
        m_totalPoints += unlocked.points;
        m_coins += unlocked.points;
        _saveData();
        notifyListeners();
        qCInfo(lcRewards).noquote() << u"🎉 Achievement Unlocked: "_s + unlocked.title + u" - +"_s
                        + QString::number(unlocked.points) + u" points!"_s;
    }
}

QCoro::Task<RewardService::Purchase> RewardService::purchaseItem(QString itemName)
{
    // An unknown name, an item already owned or too few coins returns without changing anything.
    const auto &items = shopItems();
    const auto item = std::find_if(
            items.begin(), items.end(), [&](const ShopItem &candidate) { return candidate.name == itemName; });
    if (item == items.end())
        co_return Purchase::unknownItem;
    if (owns(itemName))
        co_return Purchase::alreadyOwned;
    if (m_coins < item->price)
        co_return Purchase::notEnoughCoins;
    // Coins and ownership change and listeners are told before the save finishes. A failed save
    // returns notSaved, with the change still held in memory.
    m_coins -= item->price;
    m_purchasedItems.push_back(itemName);
    notifyListeners();
    const bool saved = co_await _saveData();
    co_return saved ? Purchase::purchased : Purchase::notSaved;
}

QCoro::Task<bool> RewardService::_saveData()
{
    std::vector<PendingWrite> writes;
    writes.push_back(m_store.setInt(key(kTotalPointsKey), m_totalPoints));
    writes.push_back(m_store.setInt(key(kCurrentStreakKey), m_currentStreak));
    writes.push_back(m_store.setInt(key(kCoinsKey), m_coins));
    writes.push_back(m_store.setString(key(kActivityCountsKey), countsToJson(m_activityCounts)));
    // Every write is started before any is awaited, so all of them are issued together.
    QCoro::Task<bool> values = m_saves.track(std::move(writes), lcRewards, u"Error saving rewards: "_s);
    QCoro::Task<bool> catalogueEntries = m_rewards.save(m_store);
    QCoro::Task<bool> purchases = m_saves.track(m_store.setStringList(key(kPurchasedItemsKey), m_purchasedItems),
            lcRewards, u"Error saving purchased items: "_s);
    // Nothing of this object is touched after the writes: it may be gone by then.
    const bool valuesSaved = co_await std::move(values);
    const bool entriesSaved = co_await std::move(catalogueEntries);
    const bool purchasesSaved = co_await std::move(purchases);
    co_return valuesSaved && entriesSaved && purchasesSaved;
}

QCoro::Task<bool> RewardService::settled() const
{
    // Waits for both the tracked value writes and the rewards list's own saves.
    const bool values = co_await m_saves.settled();
    const bool entries = co_await m_rewards.settled();
    co_return values && entries;
}

} // namespace vovedi

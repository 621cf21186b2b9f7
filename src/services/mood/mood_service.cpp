/*
 * Keeps the user's mood entries newest first in a list persisted in the preference store. Running
 * counts per mood band and per activity let the statistics skip a full count. Loading decodes and
 * sorts the stored texts on a worker, adopts them back on this object's thread, recounts, and then
 * wakes every coroutine waiting in whenLoaded. Add and delete wait for that load, change the list
 * and counts at once, notify, and then save. A failed add is undone. The week and trend queries
 * rely on the list staying sorted by timestamp, newest first.
 */
#include "services/mood/mood_service.h"

#include "core/alive_guard.h"
#include "core/log_safe_error.h"
#include "core/logging.h"
#include "core/preference_store.h"

#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace vovedi {
namespace {

// Seven days, added to or subtracted from a LocalDateTime to bound a week.
constexpr std::chrono::hours kWeek {7 * 24};

// Built once on first use; the index order is the one bandIndex returns.
const std::array<QString, 5> &bandNames()
{
    static const std::array<QString, 5> names {QStringLiteral("Excellent"), QStringLiteral("Good"),
            QStringLiteral("Okay"), QStringLiteral("Poor"), QStringLiteral("Terrible")};
    return names;
}

// The position of moodBand(score) in bandNames().
size_t bandIndex(int score)
{
    // Tested from the top down: 9 gives 0 (Excellent), 5 gives 2 (Okay), and 1 or any lower score
    // gives 4 (Terrible).
    if (score >= 8)
        return 0;
    if (score >= 6)
        return 1;
    if (score >= 4)
        return 2;
    if (score >= 2)
        return 3;
    return 4;
}

bool newerFirst(const MoodEntry &a, const MoodEntry &b)
{
    return a.timestamp > b.timestamp;
}

// Averages the scores in the range from to to, excluding to. Every caller here passes a non-empty
// range.
double meanScore(const QList<MoodEntry> &entries, qsizetype from, qsizetype to)
{
    double sum = 0;
    for (qsizetype i = from; i < to; ++i)
        sum += entries.at(i).score;
    return sum / static_cast<double>(to - from);
}

} // namespace

MoodService::MoodService(PreferenceStore &store, QObject *parent)
    : Observable(parent),
      m_store(store),
      m_list({QString::fromLatin1(kStoreKey), ListOrder::newestFirst, KeepOnFailure::nothing, lcMood,
              QStringLiteral("Error loading mood entries: "), QStringLiteral("Error saving mood entries: ")})
{
    _loadData();
}

MoodService::~MoodService()
{
    // Setting the flag before waking lets every waiter in whenLoaded leave its loop instead of
    // waiting again.
    m_closing = true;
    m_loadWaiters.notifyAll();
}

QCoro::Task<void> MoodService::whenLoaded()
{
    const AliveGuard alive(this);
    // Checked again after each wake. The guard ends the wait if the service was destroyed,
    // m_closing if it is closing, and m_loaded once loading has finished, whether or not it
    // failed.
    while (alive && !m_loaded && !m_closing)
        co_await m_loadWaiters.wait();
}

void MoodService::_loadData()
{
    // Listeners hear once before loading starts, while the list is still empty.
    notifyListeners();
    try {
        QStringList texts = m_store.getStringList(QString::fromLatin1(kStoreKey)).value_or(QStringList());
        // Decoded and put in order on a worker, the list may be long; the result arrives
        // through the event loop.
        connect(&m_loading, &QFutureWatcher<Decoded>::finished, this, [this] {
            Decoded decoded = m_loading.result();
            // On a decode failure nothing is adopted, so the list stays empty and _finishLoading
            // quarantines the stored key.
            if (!decoded.failure)
                m_list.adopt(std::move(decoded.entries), std::move(decoded.texts));
            _finishLoading(decoded.failure);
        });
        // The watcher is connected before the future is set, so the finished signal cannot be
        // missed. The texts are moved into the worker call.
        m_loading.setFuture(QtConcurrent::run(&MoodService::decode, std::move(texts)));
    } catch (const std::exception &error) {
        // Not a list: nothing to decode.
        QMetaObject::invokeMethod(
                this, [this, failure = logSafeError(error)] { _finishLoading(failure); }, Qt::QueuedConnection);
    }
}

void MoodService::_finishLoading(std::optional<QString> failure)
{
    // The failure is logged, and the stored value is quarantined under the same message.
    if (failure) {
        qCWarning(lcMood).noquote() << QStringLiteral("Error loading mood entries: ") + *failure;
        m_store.quarantine(QString::fromLatin1(kStoreKey), *failure);
    }
    // Counts are rebuilt before m_loaded is set, so a waiter woken by notifyAll sees counts that
    // match the list.
    recount();
    m_loaded = true;
    notifyListeners();
    m_loadWaiters.notifyAll();
}

// Runs on a worker and touches no member. Each text is parsed, then entry and text pairs are
// stable-sorted together: the texts stay aligned with their entries, and equal timestamps keep
// their stored order. One bad text fails the whole decode, which returns empty lists and the
// error.
MoodService::Decoded MoodService::decode(QStringList texts)
{
    Decoded decoded;
    try {
        QList<std::pair<MoodEntry, QString>> pairs;
        pairs.reserve(texts.size());
        for (QString &text : texts)
            pairs.push_back({MoodEntry::fromMap(nlohmann::ordered_json::parse(text.toStdString())), std::move(text)});
        std::stable_sort(pairs.begin(), pairs.end(), [](const auto &a, const auto &b) { return newerFirst(a.first, b.first); });
        decoded.entries.reserve(pairs.size());
        decoded.texts.reserve(pairs.size());
        for (auto &[entry, text] : pairs) {
            decoded.entries.push_back(std::move(entry));
            decoded.texts.push_back(std::move(text));
        }
    } catch (const std::exception &error) {
        return {{}, {}, logSafeError(error)};
    }
    return decoded;
}

QCoro::Task<std::optional<QString>> MoodService::_saveData()
{
    return m_list.saveReportingError(m_store);
}

QCoro::Task<std::optional<QString>> MoodService::addMoodEntry(MoodEntry entry)
{
    const AliveGuard alive(this);
    co_await whenLoaded();
    if (!alive)
        co_return QStringLiteral("the mood service has closed");
    // The new id is one more than the largest existing id, with a missing id counted as 0. Ids 3,
    // 7 and none give 8; an empty list gives 1.
    qint64 largest = 0;
    for (const MoodEntry &existing : m_list.items())
        largest = std::max(largest, existing.id.value_or(0));
    entry.id = largest + 1;
    // After every entry at the same time or newer: where a stable sort would leave it.
    const auto place = std::partition_point(m_list.items().cbegin(), m_list.items().cend(),
            [&entry](const MoodEntry &e) { return e.timestamp >= entry.timestamp; });
    m_list.insertAt(place - m_list.items().cbegin(), entry);
    countIn(entry, +1);
    notifyListeners();

    // The entry is visible and counted before the save is awaited. If the save fails and the
    // service still exists, the entry is found again by equality, because other calls may have
    // shifted it, and removed along with its counts.
    std::optional<QString> failure = co_await _saveData();
    if (failure && alive) {
        const auto &items = m_list.items();
        const auto it = std::find(items.cbegin(), items.cend(), entry);
        if (it != items.cend()) {
            m_list.removeAt(it - items.cbegin());
            countIn(entry, -1);
            notifyListeners();
        }
    }
    co_return failure;
}

QCoro::Task<std::optional<QString>> MoodService::deleteMoodEntry(qint64 id)
{
    const AliveGuard alive(this);
    co_await whenLoaded();
    if (!alive)
        co_return QStringLiteral("the mood service has closed");
    // Walks from the end, so a removal never shifts an index still to be visited. Every entry with
    // the id is removed, and a missing id removes nothing.
    for (qsizetype i = m_list.size() - 1; i >= 0; --i) {
        if (m_list.items().at(i).id == id) {
            countIn(m_list.items().at(i), -1);
            m_list.removeAt(i);
        }
    }
    // Listeners are notified and a save is made even when nothing matched. A failed save is
    // reported, but the removed entries are not restored.
    notifyListeners();
    co_return co_await _saveData();
}

QList<MoodEntry> MoodService::getRecentEntries(qsizetype count) const
{
    // Clamping makes a negative count return nothing, and a count past the end return every entry,
    // newest first.
    return m_list.items().first(std::clamp(count, qsizetype(0), m_list.size()));
}

QList<MoodEntry> MoodService::getMoodEntriesForWeek(LocalDateTime weekStart) const
{
    const LocalDateTime weekEnd = weekStart + kWeek;
    const auto &items = m_list.items();
    // A binary search over the newest-first list skips entries at or after weekEnd. The loop then
    // stops at the first entry at or before weekStart, so both ends are excluded.
    auto it = std::partition_point(
            items.cbegin(), items.cend(), [&](const MoodEntry &e) { return e.timestamp >= weekEnd; });
    QList<MoodEntry> week;
    for (; it != items.cend() && it->timestamp > weekStart; ++it)
        week.push_back(*it);
    return week;
}

double MoodService::getAverageMoodForWeek(LocalDateTime weekStart) const
{
    const QList<MoodEntry> week = getMoodEntriesForWeek(weekStart);
    // An empty week gives 0.0 instead of a mean of nothing.
    return week.isEmpty() ? 0.0 : meanScore(week, 0, week.size());
}

QString MoodService::getMoodTrend() const
{
    constexpr qsizetype kGroup = 7;
    const auto &items = m_list.items();
    // At least eight entries are needed. The newest seven are compared with the mean of up to the
    // next seven: ten entries compare indices 0 to 6 with 7 to 9. A gap over 1.0 either way sets
    // the trend.
    if (items.size() < 2 || items.size() <= kGroup)
        return QStringLiteral("Insufficient data");
    const double recent = meanScore(items, 0, kGroup);
    const double earlier = meanScore(items, kGroup, std::min(items.size(), 2 * kGroup));
    if (recent > earlier + 1.0)
        return QStringLiteral("Improving");
    if (recent < earlier - 1.0)
        return QStringLiteral("Declining");
    return QStringLiteral("Stable");
}

OrderedMap<int> MoodService::getMoodDistribution() const
{
    // Only the order is found by walking; it ends once every band that occurs has been met.
    const qsizetype present = std::count_if(m_bandCounts.cbegin(), m_bandCounts.cend(), [](int n) { return n > 0; });
    OrderedMap<int> distribution;
    // Bands are added in the order of each band's newest entry, with counts from m_bandCounts.
    // Newest scores 3, 9, 2 give Poor, then Excellent.
    for (const MoodEntry &entry : m_list.items()) {
        if (distribution.size() == present)
            break;
        const size_t band = bandIndex(entry.score);
        if (!distribution.contains(bandNames()[band]))
            distribution.set(bandNames()[band], m_bandCounts[band]);
    }
    return distribution;
}

QList<std::pair<QString, int>> MoodService::getTopActivities() const
{
    constexpr qsizetype kTop = 5;
    QList<std::pair<QString, int>> ranked;
    // Each activity is listed once, in the order of its newest entry, and the walk stops once
    // every counted activity is found. The stable sort by count then keeps ties newest first
    // before the list is cut to five.
    for (const MoodEntry &entry : m_list.items()) {
        if (ranked.size() == m_activityCounts.size())
            break;
        if (!entry.activity)
            continue;
        const QString &activity = *entry.activity;
        if (std::none_of(ranked.cbegin(), ranked.cend(), [&](const auto &pair) { return pair.first == activity; }))
            ranked.push_back({activity, m_activityCounts.value(activity)});
    }
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    if (ranked.size() > kTop)
        ranked.resize(kTop);
    return ranked;
}

LocalDateTime MoodService::rollingWeekStart(LocalDateTime now)
{
    // The end becomes now plus 1 ms, so an entry stamped exactly now falls inside the week.
    return now - kWeek + std::chrono::milliseconds(1);
}

void MoodService::countIn(const MoodEntry &entry, int delta)
{
    // Moves one band count and, when the entry has an activity, that activity's count. An activity
    // at zero or below is removed, so the map's size is the number of activities present, which
    // getTopActivities uses to stop early.
    m_bandCounts[bandIndex(entry.score)] += delta;
    if (entry.activity) {
        int &count = m_activityCounts[*entry.activity];
        count += delta;
        if (count <= 0)
            m_activityCounts.remove(*entry.activity);
    }
}

void MoodService::recount()
{
    // Counts from zero once per entry; it is for after the whole list has been replaced.
    m_bandCounts.fill(0);
    m_activityCounts.clear();
    for (const MoodEntry &entry : m_list.items())
        countIn(entry, +1);
}

} // namespace vovedi

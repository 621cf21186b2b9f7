// The call log record, its texts, and the list kept in the store.

#include "models/call_history_item.h"
#include "services/call/call_log.h"

#include "call_fixture.h"
#include "coro.h"

using namespace vovedi;
using namespace vovedi::test;

namespace {

LocalDateTime at(int year, int month, int day, int hour, int minute)
{
    return *LocalDateTime::fromLocalFields(year, month, day, hour, minute);
}

} // namespace

TEST(CallHistoryItem, StoredFormIsExactAndReadsBack)
{
    const CallHistoryItem item {at(2026, 3, 7, 9, 5), 125, CallMode::realTime, 9};
    // toMap builds an ordered_json, so keys dump in insertion order and the whole text can be
    // compared. The timestamp has milliseconds, the mode is snake case, and parsing the text back
    // through fromMap gives an equal item.
    const std::string text = item.toMap().dump();
    EXPECT_EQ(text,
            R"({"timestamp":"2026-03-07T09:05:00.000","duration":125,"mode":"real_time","messageCount":9})");
    EXPECT_EQ(CallHistoryItem::fromMap(nlohmann::ordered_json::parse(text)), item);
}

TEST(CallHistoryItem, ModeAndRequiredFields)
{
    struct Case {
        const char *json;
        std::optional<CallMode> mode; // nullopt: rejected
    };
    // A mode of walkie_talkie, or no mode at all, reads as realTime. A missing or unparsable
    // timestamp, a duration given as a string, or a missing messageCount each throws
    // invalid_argument.
    const Case cases[] = {
            {R"({"timestamp":"2026-03-07T09:05:00.000","duration":1,"mode":"turn_based","messageCount":2})",
                    CallMode::turnBased},
            {R"({"timestamp":"2026-03-07T09:05:00.000","duration":1,"mode":"walkie_talkie","messageCount":2})",
                    CallMode::realTime},
            {R"({"timestamp":"2026-03-07T09:05:00.000","duration":1,"messageCount":2})", CallMode::realTime},
            {R"({"duration":1,"mode":"real_time","messageCount":2})", std::nullopt},
            {R"({"timestamp":"yesterday","duration":1,"messageCount":2})", std::nullopt},
            {R"({"timestamp":"2026-03-07T09:05:00.000","duration":"1","messageCount":2})", std::nullopt},
            {R"({"timestamp":"2026-03-07T09:05:00.000","duration":1})", std::nullopt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto map = nlohmann::ordered_json::parse(c.json);
        if (c.mode)
            EXPECT_EQ(CallHistoryItem::fromMap(map).mode, *c.mode);
        else
            EXPECT_THROW((void)CallHistoryItem::fromMap(map), std::invalid_argument);
    }
}

TEST(CallHistoryItem, FormattedDurationAndDate)
{
    struct Duration {
        int seconds;
        const char *text;
    };
    // Minutes are not rolled into hours: 3600 seconds reads "60m 0s".
    for (const Duration &d : {Duration {0, "0m 0s"}, Duration {75, "1m 15s"}, Duration {3600, "60m 0s"}}) {
        CallHistoryItem item;
        item.duration = d.seconds;
        EXPECT_EQ(item.formattedDuration(), d.text);
    }

    // now is 5:05 in the morning.
    const LocalDateTime now = at(2026, 3, 15, 5, 5);
    struct Date {
        LocalDateTime timestamp;
        const char *text;
    };
    // Counted back from 5:05: 20 h reads Today though it falls on the previous calendar day, 30 h
    // reads Yesterday, 48 h "2 days ago", and 167 h is still "6 days ago". Eight days back becomes
    // a month/day/year date, and so does a time 30 h ahead.
    const Date dates[] = {
            {now - std::chrono::hours(20), "Today 9:05"}, // the previous calendar day, still "today"
            {at(2026, 3, 15, 0, 0), "Today 0:00"}, {now - std::chrono::hours(30), "Yesterday 23:05"},
            {now - std::chrono::hours(48), "2 days ago"},
            {now - std::chrono::hours(24 * 7 - 1), "6 days ago"},
            {at(2026, 3, 7, 9, 5), "3/7/2026"}, // 8 days ago
            {now + std::chrono::hours(30), "3/16/2026"}, // a clock set back
    };
    for (const Date &d : dates) {
        SCOPED_TRACE(d.text);
        CallHistoryItem item;
        item.timestamp = d.timestamp;
        EXPECT_EQ(item.formattedDate(now), d.text);
    }
}

namespace {

// A fixture with only a log capture and a fresh store, with no call service.
struct LogFixture : ::testing::Test {
    LogCapture log;
    TempData data;
    PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
};

// call(n) is n minutes after a fixed start, with duration and message count n, so each item is
// distinct and n gives its age.
CallHistoryItem call(int n)
{
    return {*LocalDateTime::fromLocalFields(2026, 1, 1) + std::chrono::minutes(n), n, CallMode::realTime, n};
}

} // namespace

// add puts the newest first; after 51 adds, call(51) leads, call(2) ends the list and call(1) is
// dropped. Saving and loading gives the same list back.
TEST_F(LogFixture, HoldsFiftyNewestFirstAndDropsTheOldest)
{
    CallLog calls;
    for (int n = 1; n <= 51; ++n)
        calls.add(call(n));
    run(calls.save(store));
    EXPECT_EQ(calls.items().size(), 50);
    EXPECT_EQ(calls.items().first(), call(51));
    EXPECT_EQ(calls.items().last(), call(2));

    CallLog loaded;
    loaded.load(store);
    EXPECT_EQ(loaded.items(), calls.items());
}

// Load keeps all 60 stored items. The next add drops one so the size stays at 60 instead of
// falling to fifty.
TEST_F(LogFixture, ALongerStoredListIsNotCutAtLoad)
{
    QStringList stored;
    for (int n = 60; n >= 1; --n)
        stored.push_back(QString::fromStdString(call(n).toMap().dump()));
    store.setStringList(QStringLiteral("call_history"), stored);
    CallLog calls;
    calls.load(store);
    EXPECT_EQ(calls.items().size(), 60);
    calls.add(call(61));
    EXPECT_EQ(calls.items().size(), 60);
}

// The middle item has no timestamp: loading stops there, keeping call(2) before it but not call(1)
// after it. The error is logged and, after the flush, the stored list is quarantined.
TEST_F(LogFixture, AnUnreadableItemEndsTheLoadAndTheStoredListIsKeptAside)
{
    store.setStringList(QStringLiteral("call_history"),
            {QString::fromStdString(call(2).toMap().dump()),
                    QStringLiteral(R"({"duration":1,"messageCount":1})"),
                    QString::fromStdString(call(1).toMap().dump())});
    CallLog calls;
    calls.load(store);
    EXPECT_EQ(calls.items(), QList<CallHistoryItem> {call(2)});
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading call history: ")));
    store.flush();
    EXPECT_EQ(store.quarantinedCount(), 1);
}

// clear removes the key rather than storing an empty list, and the next save writes a list of one.
TEST_F(LogFixture, ClearRemovesTheKeyAndTheNextCallStoresAListOfOne)
{
    CallLog calls;
    calls.add(call(1));
    calls.add(call(2));
    run(calls.save(store));
    run(calls.clear(store));
    EXPECT_TRUE(calls.items().isEmpty());
    EXPECT_FALSE(store.contains(QStringLiteral("call_history")));
    EXPECT_TRUE(log.contains(QStringLiteral("Call history cleared")));
    calls.add(call(3));
    run(calls.save(store));
    EXPECT_EQ(store.getStringList(QStringLiteral("call_history"))->size(), 1);
}

using CallServiceLogTest = CallFixture;

// A service made after the key was seeded loads the list when it is created. clearCallHistory
// empties it, emits changed once, and the key is gone after the flush.
TEST_F(CallServiceLogTest, LogIsLoadedAtCreationAndClearedByTheService)
{
    store.setStringList(QStringLiteral("call_history"), {QString::fromStdString(call(1).toMap().dump())});
    makeService();
    ASSERT_EQ(service->callHistory().size(), 1);
    EXPECT_EQ(service->formattedDate(service->callHistory().first()), "4 days ago"); // the clock says Jan 5

    int notifications = 0;
    QObject::connect(service.get(), &CallService::changed, [&] { ++notifications; });
    service->clearCallHistory();
    EXPECT_TRUE(service->callHistory().isEmpty());
    EXPECT_EQ(notifications, 1);
    store.flush();
    EXPECT_FALSE(store.contains(QStringLiteral("call_history")));
}

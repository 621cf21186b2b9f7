// The voice memo records and their list in the preference store.

#include "core/preference_store.h"
#include "services/voice/voice_service.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vovedi;
using namespace std::chrono_literals;

namespace {

// The store key of the memo list; tests write the store under it directly to stage stored lists
// the service will read.
const QString kKey = QString::fromLatin1(VoiceService::kStoreKey);

// A local time on a March 2026 day, with optional microseconds. The dereference relies on
// fromLocalFields accepting these fields.
LocalDateTime at(int day, int hour, int microsecond = 0)
{
    return *LocalDateTime::fromLocalFields(2026, 3, day, hour, 0, 0, 0, microsecond);
}

VoiceMemo memo(const char *title, LocalDateTime createdAt)
{
    // The id is the creation time in milliseconds, as the screen state makes it. Duration is 7 and
    // there are no notes.
    return {QString::number(createdAt.millisecondsSinceEpoch()), QString::fromUtf8(title),
            QStringLiteral("/memos/") + QString::fromUtf8(title) + QStringLiteral(".opus"), createdAt, 7,
            std::nullopt};
}

// Titles in the service's own order, so a test can check the ordering in one comparison.
QStringList titles(const VoiceService &service)
{
    QStringList list;
    for (const VoiceMemo &m : service.memos())
        list.push_back(m.title);
    return list;
}

class VoiceServiceFixture : public ::testing::Test {
protected:
    // Simulates a restart. The service goes first, then the flush puts pending writes on disk
    // before a second store opens the same file and a new service loads from it.
    void reopen()
    {
        service.reset();
        store->flush();
        store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs")));
        service = std::make_unique<VoiceService>(*store);
    }

    test::TempData data;
    std::unique_ptr<PreferenceStore> store = std::make_unique<PreferenceStore>(data.file(QStringLiteral("prefs")));
    std::unique_ptr<VoiceService> service = std::make_unique<VoiceService>(*store);
};

} // namespace

TEST(VoiceMemo, StoredFormIsCompactAndKeepsMicroseconds)
{
    const VoiceMemo m {QStringLiteral("1772870700000"), QStringLiteral("Morning \"thoughts\""),
            QStringLiteral("/r/voice_memo_1772870700000.opus"), at(7, 9, 250), 12, std::nullopt};
    // ordered_json keeps the field order fixed. createdAt carries six fraction digits, so 250 µs
    // prints as ".000250". notes is an explicit null, and parsing the text back yields an equal
    // memo.
    const std::string text = m.toMap().dump();
    EXPECT_EQ(text,
            R"({"id":"1772870700000","title":"Morning \"thoughts\"","filePath":"/r/voice_memo_1772870700000.opus",)"
            R"("createdAt":"2026-03-07T09:00:00.000250","duration":12,"notes":null})");
    EXPECT_EQ(VoiceMemo::fromMap(nlohmann::ordered_json::parse(text)), m);
}

TEST(VoiceMemo, ReadsWhatOlderRecordsLack)
{
    struct Case {
        const char *json;
        const char *title; // nullptr: rejected
        const char *path;
        int duration;
    };
    // Missing or null id, title, filePath and duration read as empty or 0. A duration of 3.0 reads
    // as 3, and createdAt may use a space separator or omit the fraction. Lacking or unreadable
    // createdAt, a non-string title, or a non-object is rejected with invalid_argument.
    const Case cases[] = {
            {R"({"createdAt":"2026-03-07T09:00:00.000"})", "", "", 0},
            {R"({"id":null,"title":null,"filePath":null,"createdAt":"2026-03-07T09:00:00.000","duration":null})", "",
                    "", 0},
            {R"({"id":"1","title":"t","filePath":"/p","createdAt":"2026-03-07T09:00:00","duration":4,"notes":"n"})",
                    "t", "/p", 4},
            {R"({"title":"t","duration":3.0,"createdAt":"2026-03-07 09:00:00.123456"})", "t", "", 3},
            {R"({"title":"t","duration":3})", nullptr, nullptr, 0},
            {R"({"title":"t","createdAt":"last tuesday"})", nullptr, nullptr, 0},
            {R"({"title":5,"createdAt":"2026-03-07T09:00:00.000"})", nullptr, nullptr, 0},
            {R"(["2026-03-07T09:00:00.000"])", nullptr, nullptr, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.json);
        const auto map = nlohmann::ordered_json::parse(c.json);
        if (!c.title) {
            EXPECT_THROW((void)VoiceMemo::fromMap(map), std::invalid_argument);
            continue;
        }
        const VoiceMemo read = VoiceMemo::fromMap(map);
        EXPECT_EQ(read.title, QString::fromUtf8(c.title));
        EXPECT_EQ(read.filePath, QString::fromUtf8(c.path));
        EXPECT_EQ(read.duration, c.duration);
    }
}

TEST_F(VoiceServiceFixture, MemosArePlacedByTimeAndSurviveARestartToTheMicrosecond)
{
    QSignalSpy changed(service.get(), &Observable::changed);
    // addMemo yields an optional error, empty on success. Each add emits changed once, and the
    // list is kept newest first whatever the insertion order.
    EXPECT_FALSE(test::run(service->addMemo(memo("middle", at(7, 12, 1)))));
    EXPECT_FALSE(test::run(service->addMemo(memo("newest", at(8, 9, 999)))));
    EXPECT_FALSE(test::run(service->addMemo(memo("oldest", at(6, 23)))));
    EXPECT_EQ(changed.size(), 3);
    EXPECT_EQ(titles(*service), QStringList({QStringLiteral("newest"), QStringLiteral("middle"), QStringLiteral("oldest")}));

    const QList<VoiceMemo> before = service->memos();
    reopen();
    EXPECT_EQ(service->memos(), before);
    // The reopened list must equal the earlier one down to the 999 µs of the newest memo.
    EXPECT_EQ(service->memos().first().createdAt.microsecond(), 999);
}

TEST_F(VoiceServiceFixture, StoredListInAnyOrderLoadsNewestFirst)
{
    service.reset();
    // The stored list is written oldest first, yet the service loads it newest first.
    store->setStringList(kKey,
            {QString::fromStdString(memo("old", at(1, 9)).toMap().dump()),
                    QString::fromStdString(memo("new", at(2, 9)).toMap().dump())});
    service = std::make_unique<VoiceService>(*store);
    EXPECT_EQ(titles(*service), QStringList({QStringLiteral("new"), QStringLiteral("old")}));
}

TEST_F(VoiceServiceFixture, DeletingRemovesOnlyTheRecordAndAlwaysSaves)
{
    test::run(service->addMemo(memo("keep", at(7, 9))));
    test::run(service->addMemo(memo("drop", at(7, 10))));
    QSignalSpy changed(service.get(), &Observable::changed);
    // An unknown id still saves and emits changed once, returning no error, and leaves both memos.
    EXPECT_FALSE(test::run(service->deleteMemo(QStringLiteral("no such id"))));
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(service->memos().size(), 2);

    EXPECT_FALSE(test::run(service->deleteMemo(service->memos().first().id)));
    EXPECT_EQ(titles(*service), QStringList({QStringLiteral("keep")}));
    reopen();
    EXPECT_EQ(titles(*service), QStringList({QStringLiteral("keep")}));
}

TEST_F(VoiceServiceFixture, OneUnreadableMemoFailsTheWholeLoadAndKeepsTheStoredList)
{
    service.reset();
    const QStringList stored {QString::fromStdString(memo("fine", at(7, 9)).toMap().dump()),
            QStringLiteral(R"({"title":"no date"})")};
    // One record without createdAt makes the whole load fail: the list stays empty, the error is
    // logged, and the store sets the stored list aside once.
    store->setStringList(kKey, stored);
    test::LogCapture log;
    service = std::make_unique<VoiceService>(*store);
    EXPECT_TRUE(service->memos().isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading voice memos: "))) << log.dump();
    EXPECT_EQ(store->quarantinedCount(), 1);

    // A memo saved afterwards does not lose the unreadable list: it is kept aside.
    test::run(service->addMemo(memo("after", at(8, 9))));
    // The count stays 1 after the next save, so the set-aside copy is made only once.
    EXPECT_EQ(store->quarantinedCount(), 1);
}

TEST_F(VoiceServiceFixture, AFailedSaveReportsItsErrorAndKeepsTheChange)
{
    // A store whose file cannot be created keeps values in memory and fails every write.
    service.reset();
    store = std::make_unique<PreferenceStore>(QStringLiteral("/proc/vovedi-no-such-dir/prefs.sqlite"));
    service = std::make_unique<VoiceService>(*store);
    test::LogCapture log;
    // The error is logged after the "Error saving voice memos: " prefix, and the new memo stays in
    // the in-memory list.
    const auto error = test::run(service->addMemo(memo("unsaved", at(7, 9))));
    ASSERT_TRUE(error.has_value());
    EXPECT_FALSE(error->isEmpty());
    EXPECT_TRUE(log.contains(QStringLiteral("Error saving voice memos: ") + *error)) << log.dump();
    EXPECT_EQ(service->memos().size(), 1);
}

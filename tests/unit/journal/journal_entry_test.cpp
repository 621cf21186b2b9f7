/*
 * Checks JournalEntry's conversion to and from an ordered JSON map shaped like a database row, and
 * its copyWith. toMap writes times as milliseconds since the epoch, an absent id and mood as null,
 * and tags as one comma-joined text. fromMap reads the same shape back and accepts null or missing
 * optional keys. It throws std::invalid_argument for a wrong type, a missing required key, or a
 * value that is not an object.
 */
#include "models/journal_entry.h"

#include "qt_printers.h"

#include <gtest/gtest.h>

using vovedi::JournalEntry;
using vovedi::LocalDateTime;
using Json = nlohmann::ordered_json;

namespace {

LocalDateTime atMicroseconds(qint64 us)
{
    return LocalDateTime::fromMicrosecondsSinceEpoch(us);
}

} // namespace

TEST(JournalEntry, MapIsTheRowWithAbsentValuesAsNullAndMillisecondsRoundedDown)
{
    JournalEntry entry;
    entry.title = QStringLiteral("Morning");
    entry.content = QStringLiteral("Quiet walk");
    entry.createdAt = atMicroseconds(1'767'600'000'123'999); // 999 µs are dropped, not rounded up
    entry.updatedAt = atMicroseconds(-1); // one microsecond before the epoch is millisecond -1
    entry.tags = {QStringLiteral("walk"), QStringLiteral("outside")};

    // toMap on an entry with no id and no mood writes 1'767'600'000'123'999 µs as 1767600000123
    // ms.
    const Json map = entry.toMap();
    EXPECT_EQ(map.dump(),
            R"({"id":null,"title":"Morning","content":"Quiet walk","createdAt":1767600000123,)"
            R"("updatedAt":-1,"mood":null,"tags":"walk,outside"})");

    entry.id = 7;
    entry.mood = QStringLiteral("Calm");
    entry.tags.clear();
    const Json stored = entry.toMap();
    EXPECT_EQ(stored["id"], 7);
    EXPECT_EQ(stored["mood"], "Calm");
    EXPECT_EQ(stored["tags"], "") << "no tags is an empty text, not null";

    const JournalEntry back = JournalEntry::fromMap(stored);
    // Reading back gives 123'000 µs, since only milliseconds are stored; the -1 ms comes back as
    // it is, whereas truncation toward zero would have made the earlier -1 µs into 0.
    EXPECT_EQ(back.createdAt, atMicroseconds(1'767'600'000'123'000));
    EXPECT_EQ(back.updatedAt.millisecondsSinceEpoch(), -1);
    EXPECT_EQ(back.id, 7);
    EXPECT_EQ(back.mood, QStringLiteral("Calm"));
    EXPECT_TRUE(back.tags.isEmpty());
}

TEST(JournalEntry, OptionalFieldsReadBack)
{
    struct Case {
        const char *name;
        Json extra;
        std::optional<qint64> id;
        std::optional<QString> mood;
        QStringList tags;
    };
    // Tags are split on commas only: empty text gives no tags rather than one empty tag, and "a,
    // b" keeps the leading space of " b".
    const std::vector<Case> cases {
            {"absent", Json::object(), std::nullopt, std::nullopt, {}},
            {"null", {{"id", nullptr}, {"mood", nullptr}, {"tags", nullptr}}, std::nullopt, std::nullopt, {}},
            {"empty tags text", {{"tags", ""}}, std::nullopt, std::nullopt, {}},
            {"one tag", {{"tags", "walk"}}, std::nullopt, std::nullopt, {QStringLiteral("walk")}},
            {"two tags, blanks kept", {{"id", 3}, {"mood", "Sad"}, {"tags", "a, b"}}, 3,
                    QStringLiteral("Sad"), {QStringLiteral("a"), QStringLiteral(" b")}},
    };
    for (const Case &c : cases) {
        Json map {{"title", "t"}, {"content", "c"}, {"createdAt", 1}, {"updatedAt", 2}};
        // update adds the case's keys to the four required ones, or overwrites them.
        map.update(c.extra);
        const JournalEntry entry = JournalEntry::fromMap(map);
        EXPECT_EQ(entry.id, c.id) << c.name;
        EXPECT_EQ(entry.mood, c.mood) << c.name;
        EXPECT_EQ(entry.tags, c.tags) << c.name;
    }
}

TEST(JournalEntry, MalformedMapIsRefused)
{
    const Json valid {{"title", "t"}, {"content", "c"}, {"createdAt", 1}, {"updatedAt", 2}};
    ASSERT_NO_THROW((void)JournalEntry::fromMap(valid));
    const std::vector<std::pair<const char *, Json>> broken {
            {"title", nullptr},
            {"content", 5},
            {"createdAt", "yesterday"},
            {"updatedAt", 1.5},
            {"id", "7"},
            {"mood", 3},
            {"tags", Json::array({"a"})},
    };
    // In a copy of the valid map, one key at a time gets a wrong type, so each throw is caused by
    // that key alone.
    for (const auto &[key, value] : broken) {
        Json map = valid;
        map[key] = value;
        EXPECT_THROW((void)JournalEntry::fromMap(map), std::invalid_argument) << key;
    }
    Json missing = valid;
    missing.erase("content");
    EXPECT_THROW((void)JournalEntry::fromMap(missing), std::invalid_argument);
    // A JSON array in place of an object is refused as well.
    EXPECT_THROW((void)JournalEntry::fromMap(Json::array()), std::invalid_argument);
}

TEST(JournalEntry, CopyWithKeepsIdentityAndTheMoodWhenNoneIsGiven)
{
    JournalEntry entry;
    entry.id = 4;
    entry.title = QStringLiteral("Old");
    entry.createdAt = atMicroseconds(1000);
    entry.updatedAt = atMicroseconds(1000);
    entry.mood = QStringLiteral("Happy");
    entry.tags = {QStringLiteral("x")};

    // copyWith takes no id or createdAt, so both carry over; passing no mood keeps the current
    // one.
    const JournalEntry kept = entry.copyWith(
            QStringLiteral("New"), QStringLiteral("Body"), std::nullopt, entry.tags, atMicroseconds(9000));
    EXPECT_EQ(kept.id, 4);
    EXPECT_EQ(kept.createdAt, entry.createdAt);
    EXPECT_EQ(kept.updatedAt, atMicroseconds(9000));
    EXPECT_EQ(kept.title, QStringLiteral("New"));
    EXPECT_EQ(kept.mood, QStringLiteral("Happy"));

    // Title, content and tags are taken as given, even when empty; only the mood falls back to the
    // old value when none is passed.
    const JournalEntry changed
            = entry.copyWith(QString(), QString(), QStringLiteral("Sad"), {}, atMicroseconds(9000));
    EXPECT_EQ(changed.mood, QStringLiteral("Sad"));
    EXPECT_TRUE(changed.title.isEmpty()) << "an emptied title is stored as empty text";
    EXPECT_TRUE(changed.tags.isEmpty());
}

/*
 * Checks that LocalDateTime converts without loss between calendar fields, ISO text and a
 * microsecond count since the epoch. Each test walks a table of cases under SCOPED_TRACE, so a
 * failure names its row. The cases cover text with three and with six fraction digits, instants
 * before the epoch, the shorter and offset forms the parser accepts, and text it must refuse.
 */
#include "core/local_date_time.h"

#include <gtest/gtest.h>

using vovedi::LocalDateTime;

TEST(LocalDateTime, IsoTextRoundTripsExactly)
{
    struct Case {
        // Sub-second time is split in two: milliseconds 0–999 and the extra microseconds 0–999. So
        // {123, 456} means .123456 and {0, 1} means .000001.
        std::array<int, 8> fields; // y, mo, d, h, mi, s, ms, us
        const char *text;
    };
    // Text keeps three fraction digits while the microsecond part is zero and uses six otherwise.
    // That is why .123 and .000 stay short, while .000001 needs all six.
    const Case cases[] = {
            {{2026, 3, 4, 5, 6, 7, 123, 0}, "2026-03-04T05:06:07.123"},
            {{2026, 3, 4, 5, 6, 7, 0, 0}, "2026-03-04T05:06:07.000"},
            {{2026, 3, 4, 5, 6, 7, 123, 456}, "2026-03-04T05:06:07.123456"},
            {{2026, 12, 31, 23, 59, 59, 0, 1}, "2026-12-31T23:59:59.000001"},
            {{1969, 12, 31, 23, 59, 59, 999, 999}, "1969-12-31T23:59:59.999999"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto &f = c.fields;
        // fromLocalFields can refuse its fields, so ASSERT_TRUE ends this case before the result
        // is dereferenced.
        const auto value = LocalDateTime::fromLocalFields(f[0], f[1], f[2], f[3], f[4], f[5], f[6], f[7]);
        ASSERT_TRUE(value);
        EXPECT_EQ(value->toIsoString(), QString::fromLatin1(c.text));
        const auto parsed = LocalDateTime::parseIso(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed);
        // Comparing epoch counts, not the text again, shows that parsing lands on the same instant
        // as building from fields.
        EXPECT_EQ(parsed->microsecondsSinceEpoch(), value->microsecondsSinceEpoch());
        EXPECT_EQ(parsed->microsecond(), f[7]);
        EXPECT_EQ(parsed->millisecond(), f[6]);
    }
}

// Negative counts must floor, not truncate. For example, -1001 µs is -2 ms, and its time of day is
// 23:59:59.998999, so millisecond 998 and microsecond 999.
TEST(LocalDateTime, EpochMillisecondsRoundTowardMinusInfinity)
{
    struct Case {
        qint64 us;
        qint64 ms;
        int millisecond;
        int microsecond;
    };
    const Case cases[] = {
            {0, 0, 0, 0},
            {999, 0, 0, 999},
            {1000, 1, 1, 0},
            {-1, -1, 999, 999},
            {-1000, -1, 999, 0},
            {-1001, -2, 998, 999},
            {-999'999, -1000, 0, 1},
            {1'700'000'000'123'456, 1'700'000'000'123, 123, 456},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.us);
        const auto value = LocalDateTime::fromMicrosecondsSinceEpoch(c.us);
        EXPECT_EQ(value.millisecondsSinceEpoch(), c.ms);
        EXPECT_EQ(value.millisecond(), c.millisecond);
        EXPECT_EQ(value.microsecond(), c.microsecond);
        // Going back from milliseconds only multiplies by 1000, so the sub-millisecond part is
        // gone; that is why it is compared with c.ms * 1000 rather than c.us.
        EXPECT_EQ(LocalDateTime::fromMillisecondsSinceEpoch(c.ms).microsecondsSinceEpoch(), c.ms * 1000);
    }
}

TEST(LocalDateTime, ParsesUsualIsoVariants)
{
    // Each case below is measured as a microsecond offset from this instant, built from the date,
    // hour and minute only.
    const auto base = *LocalDateTime::fromLocalFields(2026, 3, 4, 5, 6);
    struct Case {
        const char *text;
        qint64 offsetUs;
    };
    // One fraction digit means tenths (.5 gives 500000 µs). A seventh digit is dropped rather than
    // rounded: .1234567 gives 123456, not 123457.
    const Case cases[] = {
            {"2026-03-04T05:06", 0},
            {"2026-03-04 05:06:00", 0},
            {"2026-03-04T05:06:00.5", 500'000},
            {"2026-03-04T05:06:00.1234567", 123'456},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = LocalDateTime::parseIso(QString::fromLatin1(c.text));
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->microsecondsSinceEpoch() - base.microsecondsSinceEpoch(), c.offsetUs);
    }
    EXPECT_EQ(LocalDateTime::parseIso(u"2026-03-04")->hour(), 0);
    // With Z or a numeric offset the text names an absolute instant, so 02:00 at +02:00 is the
    // epoch itself.
    EXPECT_EQ(LocalDateTime::parseIso(u"1970-01-01T00:00:01Z")->millisecondsSinceEpoch(), 1000);
    EXPECT_EQ(LocalDateTime::parseIso(u"1970-01-01T02:00:00+02:00")->millisecondsSinceEpoch(), 0);
}

TEST(LocalDateTime, RejectsMalformedText)
{
    // Refused: an out-of-range month, day or hour, a dot with no digits, trailing characters, a
    // different date layout, and ten fraction digits, although seven are accepted above.
    for (const char *text :
            {"", "2026", "2026-13-01T00:00:00", "2026-02-30", "2026-03-04T25:00", "2026-03-04T05:06:07.",
                    "2026-03-04T05:06:07.123x", "04/03/2026", "2026-03-04T05:06:07.1234567890"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(LocalDateTime::parseIso(QString::fromLatin1(text)));
    }
}

/*
 * Converts LocalDateTime to and from epoch counts, local wall-clock fields, QDateTime and ISO 8601
 * text. parseIso() is a hand-written scanner built on two helpers that read fixed-width digits or
 * one expected character, advancing a shared position only on success. It collects the fields,
 * then leaves range checks to QDate and QTime and the zone to QDateTime. Qt holds only
 * milliseconds, so each conversion splits off the sub-millisecond part and adds it back to the
 * microsecond count.
 */
#include "core/local_date_time.h"

#include <limits>

#include <QTimeZone>

namespace vovedi {
namespace {

// Reads exactly `count` decimal digits at `pos`; advances `pos` on success.
std::optional<int> readDigits(QStringView text, qsizetype &pos, int count)
{
    if (pos + count > text.size())
        return std::nullopt;
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        // Compared as a range rather than with isDigit(), so non-ASCII digits are refused.
        if (c < u'0' || c > u'9')
            return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    pos += count;
    return value;
}

bool consume(QStringView text, qsizetype &pos, char16_t expected)
{
    if (pos < text.size() && text[pos] == expected) {
        ++pos;
        return true;
    }
    return false;
}

} // namespace

LocalDateTime LocalDateTime::fromMillisecondsSinceEpoch(qint64 ms)
{
    // A count beyond what microseconds hold (some 292,000 years, found only in damaged data)
    // gives the nearest time they hold.
    qint64 us = 0;
    // Example: 10^16 ms times 1000 exceeds the qint64 maximum, so the result is that maximum.
    if (__builtin_mul_overflow(ms, qint64(1000), &us))
        us = ms < 0 ? std::numeric_limits<qint64>::min() : std::numeric_limits<qint64>::max();
    return LocalDateTime(us);
}

std::optional<LocalDateTime> LocalDateTime::fromLocalFields(
        int year, int month, int day, int hour, int minute, int second, int millisecond, int microsecond)
{
    const QDate date(year, month, day);
    const QTime time(hour, minute, second, millisecond);
    // QTime takes whole milliseconds only, so the sub-millisecond part is checked here to stay
    // within 0 to 999.
    if (!date.isValid() || !time.isValid() || microsecond < 0 || microsecond > 999)
        return std::nullopt;
    const QDateTime local(date, time, Qt::LocalTime);
    return LocalDateTime(local.toMSecsSinceEpoch() * 1000 + microsecond);
}

LocalDateTime LocalDateTime::fromQDateTime(const QDateTime &dateTime)
{
    return LocalDateTime(dateTime.toMSecsSinceEpoch() * 1000);
}

std::optional<LocalDateTime> LocalDateTime::parseIso(QStringView text)
{
    qsizetype pos = 0;
    const auto year = readDigits(text, pos, 4);
    if (!year || !consume(text, pos, u'-'))
        return std::nullopt;
    const auto month = readDigits(text, pos, 2);
    if (!month || !consume(text, pos, u'-'))
        return std::nullopt;
    const auto day = readDigits(text, pos, 2);
    if (!day)
        return std::nullopt;

    // A date with no time part reads as local midnight.
    int hour = 0, minute = 0, second = 0, micro = 0;
    std::optional<int> offsetSeconds;
    if (pos < text.size()) {
        if (!consume(text, pos, u'T') && !consume(text, pos, u' '))
            return std::nullopt;
        const auto h = readDigits(text, pos, 2);
        if (!h || !consume(text, pos, u':'))
            return std::nullopt;
        const auto mi = readDigits(text, pos, 2);
        if (!mi)
            return std::nullopt;
        hour = *h;
        minute = *mi;
        if (consume(text, pos, u':')) {
            const auto s = readDigits(text, pos, 2);
            if (!s)
                return std::nullopt;
            second = *s;
            if (consume(text, pos, u'.') || consume(text, pos, u',')) {
                int digits = 0;
                // Example: ".5" gives 5, then five multiplications by 10 give 500000; ".1234567"
                // keeps 123456 and counts the seventh digit without using it.
                while (pos < text.size() && text[pos].isDigit() && text[pos].unicode() < 128) {
                    if (digits < 6)
                        micro = micro * 10 + (text[pos].unicode() - u'0');
                    ++digits;
                    ++pos;
                }
                if (digits == 0 || digits > 9)
                    return std::nullopt;
                for (int i = digits; i < 6; ++i)
                    micro *= 10;
            }
        }
        if (consume(text, pos, u'Z')) {
            offsetSeconds = 0;
        } else if (pos < text.size() && (text[pos] == u'+' || text[pos] == u'-')) {
            const int sign = text[pos] == u'-' ? -1 : 1;
            ++pos;
            const auto oh = readDigits(text, pos, 2);
            if (!oh)
                return std::nullopt;
            // The colon is optional, so "+0200" and "+02:00" both read.
            consume(text, pos, u':');
            const auto om = readDigits(text, pos, 2);
            if (!om)
                return std::nullopt;
            // Example: "-05:30" gives -(5*3600 + 30*60) = -19800 seconds.
            offsetSeconds = sign * (*oh * 3600 + *om * 60);
        }
    }
    // Any character left over fails the whole parse.
    if (pos != text.size())
        return std::nullopt;

    const QDate date(*year, *month, *day);
    // Example: micro 123456 gives QTime 123 ms; the remaining 456 are added back at the return.
    const QTime time(hour, minute, second, micro / 1000);
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Without a designator the fields are local wall-clock time; with one they are taken at that
    // fixed offset.
    const QDateTime moment = offsetSeconds ? QDateTime(date, time, QTimeZone(*offsetSeconds))
                                           : QDateTime(date, time, Qt::LocalTime);
    return LocalDateTime(moment.toMSecsSinceEpoch() * 1000 + micro % 1000);
}

QString LocalDateTime::toIsoString() const
{
    const QDateTime local = toQDateTime();
    QString text = local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"));
    // Example: 12:00:00.123456 formats as "…00.123" plus "456"; microsecond() is always 0 to 999,
    // so three digits suffice.
    if (const int us = microsecond(); us != 0)
        text += QStringLiteral("%1").arg(us, 3, 10, QLatin1Char('0'));
    return text;
}

QDateTime LocalDateTime::toQDateTime() const
{
    // The floored millisecond count keeps times just before the epoch on the earlier millisecond,
    // matching microsecond().
    return QDateTime::fromMSecsSinceEpoch(millisecondsSinceEpoch(), Qt::LocalTime);
}

} // namespace vovedi

#pragma once

// A point in time as the user's wall clock shows it, kept to the microsecond.
// Stored records write it as ISO 8601 text without a zone, or as whole milliseconds since
// the Unix epoch; both forms read back to the same value.

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringView>

#include <chrono>
#include <compare>
#include <optional>

namespace vovedi {

class LocalDateTime {
public:
    constexpr LocalDateTime() = default;

    [[nodiscard]] static constexpr LocalDateTime fromMicrosecondsSinceEpoch(qint64 us)
    {
        return LocalDateTime(us);
    }
    [[nodiscard]] static LocalDateTime fromMillisecondsSinceEpoch(qint64 ms);
    // Wall-clock fields in the local time zone. Returns nullopt for fields that name no
    // valid date or time.
    [[nodiscard]] static std::optional<LocalDateTime> fromLocalFields(int year, int month, int day,
            int hour = 0, int minute = 0, int second = 0, int millisecond = 0, int microsecond = 0);
    [[nodiscard]] static LocalDateTime fromQDateTime(const QDateTime &dateTime);
    // Reads the text written by toIsoString(), and the usual ISO 8601 variants: a blank
    // instead of "T", a date alone, minutes without seconds, 1 to 9 fractional digits
    // (beyond the sixth ignored), and a trailing "Z" or +hh:mm offset.
    [[nodiscard]] static std::optional<LocalDateTime> parseIso(QStringView text);

    [[nodiscard]] constexpr qint64 microsecondsSinceEpoch() const { return m_us; }
    // Rounded toward minus infinity, so 1 µs before the epoch is millisecond -1.
    [[nodiscard]] constexpr qint64 millisecondsSinceEpoch() const
    {
        return m_us >= 0 ? m_us / 1000 : -((-m_us + 999) / 1000);
    }

    // Date, "T", time with seconds and 3 fractional digits, or 6 when the microseconds
    // are not zero; no zone designator.
    [[nodiscard]] QString toIsoString() const;
    // Local QDateTime at millisecond precision, for formatting and calendar arithmetic.
    [[nodiscard]] QDateTime toQDateTime() const;
    [[nodiscard]] QDate date() const { return toQDateTime().date(); }

    [[nodiscard]] int year() const { return date().year(); }
    [[nodiscard]] int month() const { return date().month(); }
    [[nodiscard]] int day() const { return date().day(); }
    // 1 for Monday up to 7 for Sunday.
    [[nodiscard]] int weekday() const { return date().dayOfWeek(); }
    [[nodiscard]] int hour() const { return toQDateTime().time().hour(); }
    [[nodiscard]] int minute() const { return toQDateTime().time().minute(); }
    [[nodiscard]] int second() const { return toQDateTime().time().second(); }
    [[nodiscard]] constexpr int millisecond() const
    {
        return static_cast<int>(millisecondsSinceEpoch() - floorToSeconds() * 1000);
    }
    [[nodiscard]] constexpr int microsecond() const
    {
        return static_cast<int>(m_us - millisecondsSinceEpoch() * 1000);
    }

    [[nodiscard]] constexpr LocalDateTime operator+(std::chrono::microseconds d) const
    {
        return LocalDateTime(m_us + d.count());
    }
    [[nodiscard]] constexpr LocalDateTime operator-(std::chrono::microseconds d) const
    {
        return LocalDateTime(m_us - d.count());
    }
    [[nodiscard]] constexpr std::chrono::microseconds operator-(LocalDateTime other) const
    {
        return std::chrono::microseconds(m_us - other.m_us);
    }
    constexpr auto operator<=>(const LocalDateTime &) const = default;

private:
    constexpr explicit LocalDateTime(qint64 us) : m_us(us) { }
    [[nodiscard]] constexpr qint64 floorToSeconds() const
    {
        const qint64 ms = millisecondsSinceEpoch();
        return ms >= 0 ? ms / 1000 : -((-ms + 999) / 1000);
    }

    qint64 m_us = 0;
};

} // namespace vovedi

/*
 * Converts a call-log entry to and from its JSON map and renders its length and age for display.
 * toMap writes the mode as one of two fixed texts that fromMap reads back, and fromMap rejects the
 * item unless the timestamp parses and both counts are integers. formattedDate turns the age into
 * whole 24-hour periods before choosing a wording, using clockTime for the two nearest.
 */
#include "models/call_history_item.h"

#include <stdexcept>

namespace vovedi {
namespace {

constexpr auto kTurnBased = "turn_based";
constexpr auto kRealTime = "real_time";

// Returns the integer under key or throws; a real such as 12.0 is refused too, since
// is_number_integer is false for it.
int requiredInt(const nlohmann::ordered_json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        throw std::invalid_argument(std::string("call history item needs an integer \"") + key + "\"");
    return it->get<int>();
}

// The hour is unpadded and the minute padded to two digits: 09:05 gives "9:05", 21:40 gives
// "21:40".
QString clockTime(const QDateTime &moment)
{
    return QString::number(moment.time().hour()) + QLatin1Char(':')
            + QStringLiteral("%1").arg(moment.time().minute(), 2, 10, QLatin1Char('0'));
}

} // namespace

nlohmann::ordered_json CallHistoryItem::toMap() const
{
    nlohmann::ordered_json map;
    map["timestamp"] = timestamp.toIsoString().toStdString();
    map["duration"] = duration;
    map["mode"] = mode == CallMode::turnBased ? kTurnBased : kRealTime;
    map["messageCount"] = messageCount;
    return map;
}

CallHistoryItem CallHistoryItem::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        throw std::invalid_argument("call history item is not a JSON object");
    const auto stamp = map.find("timestamp");
    if (stamp == map.end() || !stamp->is_string())
        throw std::invalid_argument("call history item needs a \"timestamp\" text");
    const auto timestamp = LocalDateTime::parseIso(QString::fromStdString(stamp->get<std::string>()));
    if (!timestamp)
        throw std::invalid_argument("call history item has a malformed \"timestamp\"");

    CallHistoryItem item;
    item.timestamp = *timestamp;
    item.duration = requiredInt(map, "duration");
    item.messageCount = requiredInt(map, "messageCount");
    const auto mode = map.find("mode");
    // Only the exact text "turn_based" gives turnBased; a missing key or any other value,
    // including a non-string, gives realTime.
    item.mode = mode != map.end() && *mode == kTurnBased ? CallMode::turnBased : CallMode::realTime;
    return item;
}

QString CallHistoryItem::formattedDuration() const
{
    // Whole minutes, then the seconds left over: 75 gives "1m 15s".
    return QString::number(duration / 60) + QStringLiteral("m ") + QString::number(duration % 60)
            + QLatin1Char('s');
}

QString CallHistoryItem::formattedDate(LocalDateTime now) const
{
    constexpr qint64 kDayUs = qint64(24) * 60 * 60 * 1000 * 1000;
    // For example, 30 hours back gives 1 and "Yesterday"; a moment 2 hours in the future gives a
    // negative span that truncates to 0, so it still reads "Today".
    const qint64 days = (now - timestamp).count() / kDayUs; // truncated toward zero
    const QDateTime local = timestamp.toQDateTime();
    if (days == 0)
        return QStringLiteral("Today ") + clockTime(local);
    if (days == 1)
        return QStringLiteral("Yesterday ") + clockTime(local);
    if (days >= 2 && days <= 6)
        return QString::number(days) + QStringLiteral(" days ago");
    // A week or more ago, or (after the clock was set back) in the future.
    const QDate date = local.date();
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day()) + QLatin1Char('/')
            + QString::number(date.year());
}

} // namespace vovedi

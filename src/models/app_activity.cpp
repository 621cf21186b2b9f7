/*
 * Turns one logged activity into and out of an ordered JSON map, renders its title and relative
 * age for display, and maps activity types to emoji. fromMap throws std::invalid_argument on a
 * missing or mistyped field, so callers can set the entry aside.
 */
#include "models/app_activity.h"

#include <QLocale>

#include <stdexcept>
#include <string>

namespace vovedi {
namespace {

QString requiredText(const nlohmann::ordered_json &map, const char *key)
{
    const auto it = map.find(key);
    // A missing key and a non-string value both throw, naming the key in the message.
    if (it == map.end() || !it->is_string())
        throw std::invalid_argument(std::string("activity needs a \"") + key + "\" text");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

QString AppActivity::displayTitle() const
{
    if (!duration)
        return title;
    // For example, title Yoga with duration 20 gives "Yoga (20min)".
    return title + QStringLiteral(" (") + QString::number(*duration) + QStringLiteral("min)");
}

QString AppActivity::formattedTime(LocalDateTime now) const
{
    constexpr qint64 kMinuteUs = qint64(60) * 1000 * 1000;
    // Microseconds since the timestamp; a timestamp in the future gives a negative count, shown as
    // "Just now".
    const qint64 elapsedUs = (now - timestamp).count();
    if (elapsedUs < kMinuteUs)
        return QStringLiteral("Just now");
    // Each unit is truncated: 119 minutes elapsed shows "1h ago", and 6 days 23 hours shows "6d
    // ago".
    const qint64 minutes = elapsedUs / kMinuteUs;
    if (minutes < 60)
        return QString::number(minutes) + QStringLiteral("m ago");
    const qint64 hours = minutes / 60;
    if (hours < 24)
        return QString::number(hours) + QStringLiteral("h ago");
    const qint64 days = hours / 24;
    if (days < 7)
        return QString::number(days) + QStringLiteral("d ago");
    // From a week on, the date in the current locale replaces the relative age.
    return QLocale().toString(timestamp.date(), QStringLiteral("MMM d"));
}

nlohmann::ordered_json AppActivity::toMap() const
{
    nlohmann::ordered_json map;
    map["type"] = type.toStdString();
    map["title"] = title.toStdString();
    map["description"] = description.toStdString();
    // An absent duration is written as JSON null, which fromMap reads back as absent.
    map["duration"] = duration ? nlohmann::ordered_json(*duration) : nlohmann::ordered_json(nullptr);
    map["timestamp"] = timestamp.toIsoString().toStdString();
    return map;
}

AppActivity AppActivity::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        throw std::invalid_argument("activity is not a JSON object");
    AppActivity activity;
    activity.type = requiredText(map, "type");
    activity.title = requiredText(map, "title");
    activity.description = requiredText(map, "description");
    const auto duration = map.find("duration");
    if (duration != map.end() && !duration->is_null()) {
        // Only a JSON integer is accepted; 20.0 or "20" throws.
        if (!duration->is_number_integer())
            throw std::invalid_argument("activity has a malformed \"duration\"");
        activity.duration = duration->get<int>();
    }
    const auto timestamp = LocalDateTime::parseIso(requiredText(map, "timestamp"));
    if (!timestamp)
        throw std::invalid_argument("activity has a malformed \"timestamp\"");
    activity.timestamp = *timestamp;
    return activity;
}

QString activityIcon(const QString &type)
{
    static const QList<std::pair<QString, QString>> icons {
            {QStringLiteral("meditation"), QStringLiteral("🧘")},
            {QStringLiteral("mood"), QStringLiteral("😊")},
            {QStringLiteral("journal"), QStringLiteral("📝")},
            {QStringLiteral("workout"), QStringLiteral("💪")},
            {QStringLiteral("nutrition"), QStringLiteral("🍎")},
            {QStringLiteral("sleep"), QStringLiteral("😴")},
            {QStringLiteral("voice"), QStringLiteral("🎤")},
    };
    for (const auto &[known, icon] : icons)
        if (known == type)
            return icon;
    // Unknown types, including an empty one, fall back to a generic phone icon.
    return QStringLiteral("📱");
}

} // namespace vovedi

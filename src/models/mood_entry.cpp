/*
 * Converts a mood check-in to and from its JSON map, and maps a score to its band name and face.
 * The timestamp is stored as integer milliseconds and widened back to microseconds with an
 * overflow check; absent optional texts are written as null, and null reads back as absent.
 * moodBand and moodFace use the same thresholds: 8, 6, 4 and 2.
 */
#include "models/mood_entry.h"

#include <stdexcept>
#include <string>

namespace vovedi {
namespace {

nlohmann::ordered_json optionalText(const std::optional<QString> &text)
{
    // Absent becomes null, which readOptionalText reads back as absent.
    return text ? nlohmann::ordered_json(text->toStdString()) : nlohmann::ordered_json(nullptr);
}

std::optional<QString> readOptionalText(const nlohmann::ordered_json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        throw std::invalid_argument(std::string("mood entry has a malformed \"") + key + "\"");
    return QString::fromStdString(it->get<std::string>());
}

qint64 requiredWhole(const nlohmann::ordered_json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        throw std::invalid_argument(std::string("mood entry needs a whole number \"") + key + "\"");
    return it->get<qint64>();
}

} // namespace

nlohmann::ordered_json MoodEntry::toMap() const
{
    nlohmann::ordered_json map;
    map["id"] = id ? nlohmann::ordered_json(*id) : nlohmann::ordered_json(nullptr);
    map["score"] = score;
    map["notes"] = optionalText(notes);
    map["timestamp"] = timestamp.millisecondsSinceEpoch();
    map["activity"] = optionalText(activity);
    map["location"] = optionalText(location);
    return map;
}

MoodEntry MoodEntry::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        throw std::invalid_argument("mood entry is not a JSON object");
    MoodEntry entry;
    const auto id = map.find("id");
    // A null id is treated like a missing one, so a not-yet-assigned id survives a round trip.
    if (id != map.end() && !id->is_null()) {
        if (!id->is_number_integer())
            throw std::invalid_argument("mood entry has a malformed \"id\"");
        entry.id = id->get<qint64>();
    }
    // No range check is made here, so a score of 42 is kept as read.
    entry.score = static_cast<int>(requiredWhole(map, "score"));
    entry.notes = readOptionalText(map, "notes");
    // Refused rather than changed when beyond what microseconds hold.
    qint64 us = 0;
    // For example, 1500 ms becomes 1500000 µs.
    if (__builtin_mul_overflow(requiredWhole(map, "timestamp"), qint64(1000), &us))
        throw std::invalid_argument("mood entry has a \"timestamp\" out of range");
    entry.timestamp = LocalDateTime::fromMicrosecondsSinceEpoch(us);
    entry.activity = readOptionalText(map, "activity");
    entry.location = readOptionalText(map, "location");
    return entry;
}

// The thresholds are tried from the top and the first one reached wins: 7 fails 8, passes 6 and
// gives "Good"; 1, 0 and negative scores give "Terrible".
QString moodBand(int score)
{
    if (score >= 8)
        return QStringLiteral("Excellent");
    if (score >= 6)
        return QStringLiteral("Good");
    if (score >= 4)
        return QStringLiteral("Okay");
    if (score >= 2)
        return QStringLiteral("Poor");
    return QStringLiteral("Terrible");
}

// The thresholds match moodBand's, so a score's face and band always agree.
QString moodFace(int score)
{
    if (score >= 8)
        return QStringLiteral("😊");
    if (score >= 6)
        return QStringLiteral("🙂");
    if (score >= 4)
        return QStringLiteral("😐");
    if (score >= 2)
        return QStringLiteral("😔");
    return QStringLiteral("😢");
}

} // namespace vovedi

/*
 * Reads and writes the three health records as JSON maps through shared field readers. Each reader
 * takes the record's name only to build its error text, gives its default for a missing or null
 * field, and throws std::invalid_argument through unreadable when the value has the wrong JSON
 * type or, for integer, does not fit an int. Times are the exception: time requires a present ISO
 * string, so a record without its dates cannot be read. The writers mirror this, writing absent
 * notes as null.
 */
#include "models/health_records.h"

#include <chrono>
#include <limits>
#include <stdexcept>
#include <string>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

// The field, or null when it is missing or null.
const Json *field(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void unreadable(const char *record, const char *key, const char *what)
{
    throw std::invalid_argument(std::string(record) + " needs " + what + " \"" + key + "\"");
}

void requireObject(const Json &map, const char *record)
{
    if (!map.is_object())
        throw std::invalid_argument(std::string(record) + " is not a JSON object");
}

// Missing or null gives the fallback; a number or any other non-string throws rather than being
// converted.
QString text(const Json &map, const char *record, const char *key, const QString &fallback = {})
{
    const Json *value = field(map, key);
    if (!value)
        return fallback;
    if (!value->is_string())
        unreadable(record, key, "a text");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

// Keeps absent apart from empty: missing or null gives nullopt, while "" gives an empty text.
std::optional<QString> optionalText(const Json &map, const char *record, const char *key)
{
    if (!field(map, key))
        return std::nullopt;
    return text(map, record, key);
}

int integer(const Json &map, const char *record, const char *key, int fallback)
{
    const Json *value = field(map, key);
    if (!value)
        return fallback;
    // nlohmann keeps parsed non-negative integers as unsigned, so most values take this branch;
    // 3000000000 exceeds 2147483647 and is refused.
    if (value->is_number_unsigned()) {
        if (value->get<std::uint64_t>() > std::uint64_t(std::numeric_limits<int>::max()))
            unreadable(record, key, "an integer in range for");
        return static_cast<int>(value->get<std::uint64_t>());
    }
    // A real such as 30.5 is refused here rather than truncated.
    if (!value->is_number_integer())
        unreadable(record, key, "an integer");
    const auto number = value->get<std::int64_t>();
    if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max())
        unreadable(record, key, "an integer in range for");
    return static_cast<int>(number);
}

double real(const Json &map, const char *record, const char *key)
{
    const Json *value = field(map, key);
    if (!value)
        return 0;
    // Integer and real JSON are both accepted, so a stored 12 reads as 12.0.
    if (!value->is_number())
        unreadable(record, key, "a number");
    return value->get<double>();
}

LocalDateTime time(const Json &map, const char *record, const char *key)
{
    const Json *value = field(map, key);
    // Unlike the other readers, a missing or null time has no default and makes the record
    // unreadable.
    if (!value || !value->is_string())
        unreadable(record, key, "a time");
    const auto parsed = LocalDateTime::parseIso(QString::fromStdString(value->get_ref<const std::string &>()));
    if (!parsed)
        unreadable(record, key, "an ISO 8601 time");
    return *parsed;
}

Json timeText(LocalDateTime moment)
{
    return moment.toIsoString().toStdString();
}

Json optionalTextValue(const std::optional<QString> &value)
{
    // Absent notes become JSON null, which field reads back as absent.
    return value ? Json(value->toStdString()) : Json(nullptr);
}

} // namespace

Json Workout::toMap() const
{
    Json map;
    map["id"] = id.toStdString();
    map["name"] = name.toStdString();
    map["type"] = type.toStdString();
    map["duration"] = duration;
    map["calories"] = calories;
    map["date"] = timeText(date);
    map["notes"] = optionalTextValue(notes);
    return map;
}

Workout Workout::fromMap(const Json &map)
{
    constexpr auto kRecord = "workout";
    requireObject(map, kRecord);
    Workout workout;
    workout.id = text(map, kRecord, "id");
    workout.name = text(map, kRecord, "name");
    workout.type = text(map, kRecord, "type");
    workout.duration = integer(map, kRecord, "duration", 0);
    workout.calories = integer(map, kRecord, "calories", 0);
    workout.date = time(map, kRecord, "date");
    workout.notes = optionalText(map, kRecord, "notes");
    return workout;
}

Json NutritionEntry::toMap() const
{
    Json map;
    map["id"] = id.toStdString();
    map["name"] = name.toStdString();
    map["calories"] = calories;
    map["protein"] = protein;
    map["carbs"] = carbs;
    map["fat"] = fat;
    map["date"] = timeText(date);
    map["mealType"] = mealType.toStdString();
    return map;
}

NutritionEntry NutritionEntry::fromMap(const Json &map)
{
    constexpr auto kRecord = "nutrition entry";
    requireObject(map, kRecord);
    NutritionEntry entry;
    entry.id = text(map, kRecord, "id");
    entry.name = text(map, kRecord, "name");
    entry.calories = integer(map, kRecord, "calories", 0);
    entry.protein = real(map, kRecord, "protein");
    entry.carbs = real(map, kRecord, "carbs");
    entry.fat = real(map, kRecord, "fat");
    entry.date = time(map, kRecord, "date");
    // A missing or null mealType reads as "snack", the same as the struct's default.
    entry.mealType = text(map, kRecord, "mealType", QStringLiteral("snack"));
    return entry;
}

// For example, bed at 23:00 and wake at 06:59 gives 7; a wake time 90 minutes before bed gives -1.
int SleepEntry::duration() const
{
    // Integer division truncates toward zero, as whole hours do.
    return static_cast<int>(std::chrono::duration_cast<std::chrono::hours>(wakeTime - bedTime).count());
}

Json SleepEntry::toMap() const
{
    Json map;
    map["id"] = id.toStdString();
    map["bedTime"] = timeText(bedTime);
    map["wakeTime"] = timeText(wakeTime);
    map["quality"] = quality;
    map["notes"] = optionalTextValue(notes);
    return map;
}

SleepEntry SleepEntry::fromMap(const Json &map)
{
    constexpr auto kRecord = "sleep entry";
    requireObject(map, kRecord);
    SleepEntry entry;
    entry.id = text(map, kRecord, "id");
    entry.bedTime = time(map, kRecord, "bedTime");
    entry.wakeTime = time(map, kRecord, "wakeTime");
    // A missing quality takes 5, and no range is checked.
    entry.quality = integer(map, kRecord, "quality", 5);
    entry.notes = optionalText(map, kRecord, "notes");
    return entry;
}

} // namespace vovedi

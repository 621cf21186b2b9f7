#pragma once

// The health tracker's three records: a workout, a meal and a night of sleep. Each is stored
// as the JSON text of its toMap(), times as ISO 8601 local text without a zone.
//
// The readers are tolerant of what is missing (a missing or null field takes its default) but
// not of what is wrong: a value of the wrong JSON type, or a missing or malformed time, makes
// the record unreadable (std::invalid_argument).

#include "core/local_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vovedi {

struct Workout {
    QString id;
    QString name;
    QString type;
    int duration = 0; // minutes
    int calories = 0;
    LocalDateTime date;
    std::optional<QString> notes;

    // "id", "name", "type", "duration", "calories", "date", "notes" (null when absent).
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    [[nodiscard]] static Workout fromMap(const nlohmann::ordered_json &map);

    bool operator==(const Workout &) const = default;
};

struct NutritionEntry {
    QString id;
    QString name;
    int calories = 0;
    double protein = 0;
    double carbs = 0;
    double fat = 0;
    LocalDateTime date;
    QString mealType = QStringLiteral("snack");

    // "id", "name", "calories", "protein", "carbs", "fat", "date", "mealType"; the three
    // nutrients always as reals (0.0).
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    [[nodiscard]] static NutritionEntry fromMap(const nlohmann::ordered_json &map);

    bool operator==(const NutritionEntry &) const = default;
};

struct SleepEntry {
    QString id;
    LocalDateTime bedTime;
    LocalDateTime wakeTime;
    int quality = 5; // meant as 1 to 10, but kept as given
    std::optional<QString> notes;

    // Whole hours from bed time to wake time, truncated toward zero.
    [[nodiscard]] int duration() const;

    // "id", "bedTime", "wakeTime", "quality", "notes" (null when absent).
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    [[nodiscard]] static SleepEntry fromMap(const nlohmann::ordered_json &map);

    bool operator==(const SleepEntry &) const = default;
};

} // namespace vovedi

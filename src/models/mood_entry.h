#pragma once

// One mood check-in: a score from 1 to 10, an optional note, what the user was doing and
// where. Stored as the compact JSON text of toMap().

#include "core/local_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vovedi {

struct MoodEntry {
    std::optional<qint64> id; // assigned by the mood service
    int score = 5;
    std::optional<QString> notes; // absent rather than empty
    LocalDateTime timestamp;
    std::optional<QString> activity;
    std::optional<QString> location;

    // "id", "score", "notes", "timestamp", "activity", "location"; absent values as null;
    // the timestamp as whole milliseconds since the epoch, rounded down.
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Throws std::invalid_argument when "score" or "timestamp" is missing or not a whole
    // number, or an optional field holds the wrong type.
    [[nodiscard]] static MoodEntry fromMap(const nlohmann::ordered_json &map);

    bool operator==(const MoodEntry &) const = default;
};

// "Excellent" (8 and above), "Good" (6, 7), "Okay" (4, 5), "Poor" (2, 3), "Terrible" (below 2).
[[nodiscard]] QString moodBand(int score);
// The face of a score, band by band: "😊", "🙂", "😐", "😔", "😢".
[[nodiscard]] QString moodFace(int score);

} // namespace vovedi

#pragma once

// One entry of the recent-activity feed: what the user did and when. Immutable once made.
// The persisted activity log stores each entry as the JSON text of toMap().

#include "core/local_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vovedi {

struct AppActivity {
    QString type; // "meditation", "mood", "journal", "workout", "nutrition", "sleep", "voice", ...
    QString title;
    QString description;
    std::optional<int> duration; // minutes, when the activity has a length
    LocalDateTime timestamp;

    // `title`, or `title (10min)` when there is a duration.
    [[nodiscard]] QString displayTitle() const;
    // The age at `now` in whole units, truncated: "Just now" (also for a time in the future),
    // "5m ago", "3h ago", "2d ago", and from 7 days on the date as "MMM d" in the default locale.
    [[nodiscard]] QString formattedTime(LocalDateTime now) const;

    // "type", "title", "description", "duration" (null when absent), "timestamp" (ISO text).
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Throws std::invalid_argument when a text field or the timestamp is missing or malformed,
    // or the duration is neither null nor a whole number.
    [[nodiscard]] static AppActivity fromMap(const nlohmann::ordered_json &map);

    bool operator==(const AppActivity &) const = default;
};

// The feed's icon for an activity type: exact, case-sensitive; "📱" for any other text.
[[nodiscard]] QString activityIcon(const QString &type);

} // namespace vovedi

#pragma once

// One finished call in the call log: when it became active, how long it lasted, its mode and
// how many utterances it held. Stored as the JSON text of toMap().

#include "core/local_date_time.h"
#include "models/call_types.h"

#include <nlohmann/json.hpp>

namespace vovedi {

struct CallHistoryItem {
    LocalDateTime timestamp; // when the call became active
    int duration = 0; // whole seconds, as last counted by the call's ticker
    CallMode mode = CallMode::realTime;
    int messageCount = 0; // utterances in the transcript, the greeting included

    // "timestamp", "duration", "mode" ("turn_based" or "real_time"), "messageCount".
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Throws std::invalid_argument when "timestamp", "duration" or "messageCount" is missing
    // or malformed. Any mode but "turn_based", or none, reads as realTime.
    [[nodiscard]] static CallHistoryItem fromMap(const nlohmann::ordered_json &map);

    // "1m 15s".
    [[nodiscard]] QString formattedDuration() const;
    // "Today 9:05", "Yesterday 21:40", "3 days ago" or "3/7/2026", counted in whole 24-hour
    // periods back from `now`.
    [[nodiscard]] QString formattedDate(LocalDateTime now) const;

    bool operator==(const CallHistoryItem &) const = default;
};

} // namespace vovedi

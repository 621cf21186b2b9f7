#pragma once

// One guided meditation: a catalogue entry, or the running copy of one that carries when it
// started and when its time ran out. Completed runs are kept in the history as the JSON text
// of toMap().

#include "core/local_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vovedi {

struct MeditationSession {
    std::optional<qint64> id; // never assigned
    QString title;
    QString description;
    int durationMinutes = 0;
    QString audioPath; // sessions are silent: always empty
    std::optional<LocalDateTime> startedAt;
    std::optional<LocalDateTime> completedAt;
    bool isCompleted = false;
    QString category;

    // "id", "title", "description", "durationMinutes", "audioPath", "startedAt", "completedAt",
    // "isCompleted", "category", in this order; absent values as null.
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Throws std::invalid_argument when a text or the minutes are missing or of the wrong
    // kind, or a time is present but not ISO 8601 text.
    [[nodiscard]] static MeditationSession fromMap(const nlohmann::ordered_json &map);

    // The same session with the given values; a value not given keeps the old one. The id
    // stays absent and the audio path empty.
    [[nodiscard]] MeditationSession copyWith(std::optional<LocalDateTime> newStartedAt = std::nullopt,
            std::optional<LocalDateTime> newCompletedAt = std::nullopt,
            std::optional<bool> newIsCompleted = std::nullopt) const;

    bool operator==(const MeditationSession &) const = default;
};

} // namespace vovedi

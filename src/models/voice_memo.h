#pragma once

// One voice memo: its title, the path of its audio file, when it was saved and how long it
// is. Stored as the compact JSON text of toMap().

#include "core/local_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vovedi {

struct VoiceMemo {
    QString id; // the creation time in milliseconds since the Unix epoch, as decimal digits
    QString title;
    QString filePath; // empty when there is none
    LocalDateTime createdAt;
    int duration = 0; // whole seconds
    std::optional<QString> notes;

    // "id", "title", "filePath", "createdAt", "duration", "notes", in this order; no notes
    // as null.
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Tolerant of what older records lack: a missing or null id, title or file path reads as
    // empty text, a missing or null duration as 0. Throws std::invalid_argument when
    // "createdAt" is missing or not ISO 8601 text, or a present field has the wrong kind.
    [[nodiscard]] static VoiceMemo fromMap(const nlohmann::ordered_json &map);

    bool operator==(const VoiceMemo &) const = default;
};

} // namespace vovedi

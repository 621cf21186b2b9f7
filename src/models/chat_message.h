#pragma once

// One entry of the chat history: what was said, by whom, and when.

#include "core/local_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

namespace vovedi {

struct ChatMessage {
    QString text;
    bool isUser = false;
    LocalDateTime timestamp;

    // {"text", "isUser", "timestamp"} in this order, the time as local ISO 8601 text.
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Missing "text" reads as empty and missing "isUser" as false; a missing or malformed
    // "timestamp" throws std::runtime_error.
    [[nodiscard]] static ChatMessage fromMap(const nlohmann::ordered_json &map);
};

} // namespace vovedi

/*
 * Writes a chat message as a three-key JSON map and reads one back; only the timestamp is
 * required, and it must be ISO text that parses.
 */
#include "models/chat_message.h"

#include <stdexcept>

namespace vovedi {

nlohmann::ordered_json ChatMessage::toMap() const
{
    nlohmann::ordered_json map;
    map["text"] = text.toStdString();
    map["isUser"] = isUser;
    map["timestamp"] = timestamp.toIsoString().toStdString();
    return map;
}

ChatMessage ChatMessage::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        throw std::runtime_error("chat message is not a JSON object");
    ChatMessage message;
    // A present "text" or "isUser" of another JSON type makes get throw nlohmann's type_error, not
    // std::runtime_error.
    if (const auto text = map.find("text"); text != map.end() && !text->is_null())
        message.text = QString::fromStdString(text->get<std::string>());
    if (const auto isUser = map.find("isUser"); isUser != map.end() && !isUser->is_null())
        message.isUser = isUser->get<bool>();
    const auto timestamp = map.find("timestamp");
    if (timestamp == map.end() || !timestamp->is_string())
        throw std::runtime_error("chat message has no timestamp");
    const auto parsed = LocalDateTime::parseIso(QString::fromStdString(timestamp->get<std::string>()));
    if (!parsed)
        throw std::runtime_error("invalid timestamp: " + timestamp->get<std::string>());
    message.timestamp = *parsed;
    return message;
}

} // namespace vovedi

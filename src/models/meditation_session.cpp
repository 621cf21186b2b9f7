/*
 * Converts a meditation session to and from its JSON map, and derives the running copy of a
 * catalogue entry. fromMap needs the three texts and an integer minute count, reads each time as
 * absent, null or ISO text, and never reads id or audioPath back, so those keep their defaults.
 * copyWith lays only the values it is given over a copy, and always drops the id and the audio
 * path.
 */
#include "models/meditation_session.h"

#include <stdexcept>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

[[noreturn]] void reject(const std::string &what)
{
    throw std::invalid_argument("meditation session " + what);
}

QString requiredText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        reject(std::string("needs a \"") + key + "\" text");
    return QString::fromStdString(it->get<std::string>());
}

// Missing and null both give nullopt; a present value must be a string that parses, or the session
// is refused.
std::optional<LocalDateTime> optionalTime(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return std::nullopt;
    if (!it->is_string())
        reject(std::string("has a \"") + key + "\" that is not text");
    const auto time = LocalDateTime::parseIso(QString::fromStdString(it->get<std::string>()));
    if (!time)
        reject(std::string("has a malformed \"") + key + "\"");
    return time;
}

Json timeOrNull(const std::optional<LocalDateTime> &time)
{
    return time ? Json(time->toIsoString().toStdString()) : Json(nullptr);
}

} // namespace

nlohmann::ordered_json MeditationSession::toMap() const
{
    Json map;
    map["id"] = id ? Json(*id) : Json(nullptr);
    map["title"] = title.toStdString();
    map["description"] = description.toStdString();
    map["durationMinutes"] = durationMinutes;
    map["audioPath"] = audioPath.toStdString();
    map["startedAt"] = timeOrNull(startedAt);
    map["completedAt"] = timeOrNull(completedAt);
    map["isCompleted"] = isCompleted;
    map["category"] = category.toStdString();
    return map;
}

MeditationSession MeditationSession::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        reject("is not a JSON object");
    MeditationSession session;
    session.title = requiredText(map, "title");
    session.description = requiredText(map, "description");
    session.category = requiredText(map, "category");
    const auto minutes = map.find("durationMinutes");
    // A real such as 10.0 is refused as well as a missing value.
    if (minutes == map.end() || !minutes->is_number_integer())
        reject("needs an integer \"durationMinutes\"");
    session.durationMinutes = minutes->get<int>();
    session.startedAt = optionalTime(map, "startedAt");
    session.completedAt = optionalTime(map, "completedAt");
    const auto completed = map.find("isCompleted");
    // Anything but a JSON true, including a missing key or the string "true", reads as not
    // completed.
    session.isCompleted = completed != map.end() && completed->is_boolean() && completed->get<bool>();
    return session;
}

MeditationSession MeditationSession::copyWith(std::optional<LocalDateTime> newStartedAt,
        std::optional<LocalDateTime> newCompletedAt, std::optional<bool> newIsCompleted) const
{
    MeditationSession copy = *this;
    // These two are reset on every copy, whatever the source held.
    copy.id.reset();
    copy.audioPath.clear();
    if (newStartedAt)
        copy.startedAt = newStartedAt;
    if (newCompletedAt)
        copy.completedAt = newCompletedAt;
    if (newIsCompleted)
        copy.isCompleted = *newIsCompleted;
    return copy;
}

} // namespace vovedi

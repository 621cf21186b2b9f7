/*
 * Converts a voice memo to and from a JSON object. fromMap checks createdAt first, since it is the
 * one field without a default. It then fills the text fields through textOrEmpty, and checks
 * duration and notes only when they are present and not null.
 */
#include "models/voice_memo.h"

#include <limits>
#include <stdexcept>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

QString textOrEmpty(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::invalid_argument(std::string("voice memo has a \"") + key + "\" that is not text");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

nlohmann::ordered_json VoiceMemo::toMap() const
{
    Json map;
    map["id"] = id.toStdString();
    map["title"] = title.toStdString();
    map["filePath"] = filePath.toStdString();
    map["createdAt"] = createdAt.toIsoString().toStdString();
    map["duration"] = duration;
    // An empty optional becomes JSON null, which fromMap reads back as no notes.
    map["notes"] = notes ? Json(notes->toStdString()) : Json(nullptr);
    return map;
}

VoiceMemo VoiceMemo::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        throw std::invalid_argument("voice memo is not a JSON object");
    const auto stamp = map.find("createdAt");
    if (stamp == map.end() || !stamp->is_string())
        throw std::invalid_argument("voice memo needs a \"createdAt\" text");
    // parseIso yields nothing for text it cannot read, which the next check turns into an
    // exception.
    const auto createdAt = LocalDateTime::parseIso(QString::fromStdString(stamp->get<std::string>()));
    if (!createdAt)
        throw std::invalid_argument("voice memo has a malformed \"createdAt\"");

    VoiceMemo memo;
    memo.id = textOrEmpty(map, "id");
    memo.title = textOrEmpty(map, "title");
    memo.filePath = textOrEmpty(map, "filePath");
    memo.createdAt = *createdAt;
    const auto duration = map.find("duration");
    if (duration != map.end() && !duration->is_null()) {
        if (!duration->is_number())
            throw std::invalid_argument("voice memo has a \"duration\" that is not a number");
        // Seconds, as a whole number or a fraction, within what an int holds.
        const double seconds = duration->get<double>();
        // Written as a negated conjunction so that NaN, which fails both comparisons, is rejected
        // too. The bounds lie one past the int range because the cast truncates toward zero:
        // 2147483647.5 passes and becomes 2147483647, while 2147483648 is refused.
        if (!(seconds > double(std::numeric_limits<int>::min()) - 1
                    && seconds < double(std::numeric_limits<int>::max()) + 1))
            throw std::invalid_argument("voice memo has a \"duration\" out of range");
        // Truncation toward zero: 12.9 stores 12 and -0.5 stores 0.
        memo.duration = static_cast<int>(seconds);
    }
    const auto notes = map.find("notes");
    if (notes != map.end() && !notes->is_null()) {
        if (!notes->is_string())
            throw std::invalid_argument("voice memo has \"notes\" that are not text");
        memo.notes = QString::fromStdString(notes->get<std::string>());
    }
    return memo;
}

} // namespace vovedi

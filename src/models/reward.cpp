/*
 * Converts a reward to and from its JSON map, writing its type as "RewardType." followed by a name
 * from one table. Both directions of the type conversion walk kTypeNames, and an unmatched type or
 * text falls back to streak. The readers take missing and null fields as empty, zero or false, but
 * throw std::invalid_argument for a value of the wrong JSON type or an unlockedAt that is not an
 * ISO date-time.
 */
#include "models/reward.h"

#include <array>
#include <stdexcept>
#include <string>

namespace vovedi {
namespace {

// Both the writing and the reading of "type" go through this table, so a type missing from it is
// written as "RewardType.streak" and read back as streak.
constexpr std::array<std::pair<RewardType, const char *>, 9> kTypeNames {{
        {RewardType::streak, "streak"},
        {RewardType::meditation, "meditation"},
        {RewardType::journal, "journal"},
        {RewardType::mood, "mood"},
        {RewardType::workout, "workout"},
        {RewardType::nutrition, "nutrition"},
        {RewardType::sleep, "sleep"},
        {RewardType::voice, "voice"},
        {RewardType::explorer, "explorer"},
}};

const nlohmann::ordered_json *present(const nlohmann::ordered_json &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

[[noreturn]] void wrongKind(const char *key, const char *kind)
{
    throw std::invalid_argument(std::string("reward field \"") + key + "\" is not " + kind);
}

QString textOr(const nlohmann::ordered_json &map, const char *key)
{
    const auto *value = present(map, key);
    if (!value)
        return {};
    if (!value->is_string())
        wrongKind(key, "a text");
    return QString::fromStdString(value->get<std::string>());
}

int intOr(const nlohmann::ordered_json &map, const char *key)
{
    const auto *value = present(map, key);
    if (!value)
        return 0;
    if (!value->is_number_integer())
        wrongKind(key, "an integer");
    return value->get<int>();
}

} // namespace

QString rewardTypeName(RewardType type)
{
    for (const auto &[value, name] : kTypeNames)
        if (value == type)
            return QString::fromLatin1(name);
    return QStringLiteral("streak");
}

QString rewardTypeText(RewardType type)
{
    return QStringLiteral("RewardType.") + rewardTypeName(type);
}

// The full prefixed text must match: "RewardType.journal" gives journal, while a bare "journal" or
// an empty text gives streak.
RewardType rewardTypeFromText(const QString &text)
{
    for (const auto &[value, name] : kTypeNames)
        if (text == rewardTypeText(value))
            return value;
    return RewardType::streak;
}

nlohmann::ordered_json Reward::toMap() const
{
    nlohmann::ordered_json map;
    map["id"] = id.toStdString();
    map["title"] = title.toStdString();
    map["description"] = description.toStdString();
    map["icon"] = icon.toStdString();
    map["type"] = rewardTypeText(type).toStdString();
    map["points"] = points;
    map["isUnlocked"] = isUnlocked;
    // An absent unlock time is written as null, which present reads back as absent.
    map["unlockedAt"] = unlockedAt ? nlohmann::ordered_json(unlockedAt->toIsoString().toStdString()) : nullptr;
    map["requirement"] = requirement;
    return map;
}

Reward Reward::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        throw std::invalid_argument("reward is not a JSON object");
    Reward reward;
    reward.id = textOr(map, "id");
    reward.title = textOr(map, "title");
    reward.description = textOr(map, "description");
    reward.icon = textOr(map, "icon");
    reward.type = rewardTypeFromText(textOr(map, "type"));
    reward.points = intOr(map, "points");
    reward.requirement = intOr(map, "requirement");
    if (const auto *unlocked = present(map, "isUnlocked")) {
        if (!unlocked->is_boolean())
            wrongKind("isUnlocked", "a truth value");
        reward.isUnlocked = unlocked->get<bool>();
    }
    // A non-string value throws in textOr before any parsing is tried.
    if (present(map, "unlockedAt")) {
        const auto at = LocalDateTime::parseIso(textOr(map, "unlockedAt"));
        if (!at)
            throw std::invalid_argument("reward field \"unlockedAt\" is not an ISO 8601 date-time");
        reward.unlockedAt = *at;
    }
    return reward;
}

} // namespace vovedi

#pragma once

// One achievement of the reward catalogue and the kind of measure it is earned on. Stored as
// the JSON text of toMap(), one per catalogue entry, in catalogue order.

#include "core/local_date_time.h"

#include <QString>

#include <nlohmann/json.hpp>

#include <optional>

namespace vovedi {

// In this order; stored as "RewardType." and the value's name.
enum class RewardType { streak, meditation, journal, mood, workout, nutrition, sleep, voice, explorer };

// "meditation", "explorer", ...
[[nodiscard]] QString rewardTypeName(RewardType type);
// "RewardType.meditation".
[[nodiscard]] QString rewardTypeText(RewardType type);
// The value whose stored text this is; streak for any other text.
[[nodiscard]] RewardType rewardTypeFromText(const QString &text);

struct Reward {
    QString id;
    QString title;
    QString description;
    QString icon;
    RewardType type = RewardType::streak;
    int points = 0;
    bool isUnlocked = false;
    std::optional<LocalDateTime> unlockedAt; // absent while locked
    int requirement = 0;

    // "id", "title", "description", "icon", "type", "points", "isUnlocked", "unlockedAt" (ISO
    // text or null), "requirement".
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Tolerant of what is missing: absent or null fields take their defaults and an unknown
    // type reads as streak. Throws std::invalid_argument for what cannot be a reward: not an
    // object, a field of the wrong kind, an unreadable "unlockedAt".
    [[nodiscard]] static Reward fromMap(const nlohmann::ordered_json &map);

    bool operator==(const Reward &) const = default;
};

} // namespace vovedi

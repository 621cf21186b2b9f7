#pragma once

// One line of the user's safety plan: a warning sign, a coping step, a person or place, a
// service with its number, a step that makes the surroundings safer, or the user's own crisis
// line and emergency number. Stored as the JSON text of toMap(), one per line, in the order
// the user wrote them.

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

namespace vovedi {

struct SafetyPlanItem {
    // The plan's parts, as stored in "section", in the order the plan reads.
    static constexpr auto kWarningSigns = "warning_signs";
    static constexpr auto kCopingSteps = "coping_steps";
    static constexpr auto kDistractions = "distractions"; // people and places that distract me
    static constexpr auto kSupportPeople = "support_people"; // people I can ask for help
    static constexpr auto kProfessionals = "professionals"; // professionals and services
    static constexpr auto kSafeEnvironment = "safe_environment";
    static constexpr auto kCrisisLine = "crisis_line"; // one at most: a name and a number
    static constexpr auto kEmergencyNumber = "emergency_number"; // one at most: the number
    [[nodiscard]] static const QStringList &sections();

    QString section;
    QString text;
    QString phone; // empty where the part has no number or none was given

    // {"section", "text", "phone"} in this order.
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Throws std::invalid_argument for a record that is not an object, or whose "section" is
    // missing or not one of sections(). Missing "text" or "phone" read as empty.
    [[nodiscard]] static SafetyPlanItem fromMap(const nlohmann::ordered_json &map);

    bool operator==(const SafetyPlanItem &) const = default;
};

} // namespace vovedi

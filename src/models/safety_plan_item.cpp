/*
 * Converts one safety plan line to and from a JSON object. fromMap reads each field through
 * textOrEmpty and accepts a line only when its section is one of the names sections() lists, so
 * the output of toMap for a valid item reads back equal.
 */
#include "models/safety_plan_item.h"

#include <stdexcept>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

// A missing or null key reads as empty text; any other non-string value throws, naming the key.
QString textOrEmpty(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || it->is_null())
        return {};
    if (!it->is_string())
        throw std::invalid_argument(std::string("safety plan line has a \"") + key + "\" that is not text");
    return QString::fromStdString(it->get<std::string>());
}

} // namespace

const QStringList &SafetyPlanItem::sections()
{
    static const QStringList all {QLatin1String(kWarningSigns), QLatin1String(kCopingSteps),
            QLatin1String(kDistractions), QLatin1String(kSupportPeople), QLatin1String(kProfessionals),
            QLatin1String(kSafeEnvironment), QLatin1String(kCrisisLine), QLatin1String(kEmergencyNumber)};
    return all;
}

nlohmann::ordered_json SafetyPlanItem::toMap() const
{
    Json map;
    map["section"] = section.toStdString();
    map["text"] = text.toStdString();
    map["phone"] = phone.toStdString();
    return map;
}

SafetyPlanItem SafetyPlanItem::fromMap(const nlohmann::ordered_json &map)
{
    if (!map.is_object())
        throw std::invalid_argument("safety plan line is not a JSON object");
    SafetyPlanItem item;
    item.section = textOrEmpty(map, "section");
    // A missing or null section reads as empty, which is not in the list, so it throws here too.
    if (!sections().contains(item.section))
        throw std::invalid_argument("safety plan line of no known part");
    item.text = textOrEmpty(map, "text");
    item.phone = textOrEmpty(map, "phone");
    return item;
}

} // namespace vovedi

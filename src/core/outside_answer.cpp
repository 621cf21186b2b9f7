#include "core/outside_answer.h"

namespace vovedi {
namespace {

// Thrown from inside the parser's callback; never leaves this unit.
struct TooDeep { };

} // namespace

nlohmann::ordered_json parseOutsideAnswer(std::string_view text, int maxDepth)
{
    using Json = nlohmann::ordered_json;
    // The callback sees the depth of the container being opened before the parser descends.
    const Json::parser_callback_t limitDepth = [maxDepth](int depth, Json::parse_event_t event, Json &) {
        if ((event == Json::parse_event_t::object_start || event == Json::parse_event_t::array_start)
                && depth >= maxDepth)
            throw TooDeep {};
        return true;
    };
    try {
        return Json::parse(text, limitDepth);
    } catch (const TooDeep &) {
        throw OutsideAnswerError("the answer is nested too deeply");
    } catch (const Json::exception &) {
        throw OutsideAnswerError("the answer is not valid JSON");
    }
}

nlohmann::ordered_json parseOutsideAnswer(const QString &text, int maxDepth)
{
    const QByteArray utf8 = text.toUtf8();
    return parseOutsideAnswer(std::string_view(utf8.constData(), static_cast<size_t>(utf8.size())), maxDepth);
}

QString clippedForLog(const QString &text, qsizetype maxChars)
{
    if (text.size() <= maxChars)
        return text;
    qsizetype cut = maxChars;
    if (cut > 0 && text.at(cut - 1).isHighSurrogate())
        --cut; // never half a character
    return text.left(cut) + QStringLiteral("… (%1 more characters)").arg(text.size() - cut);
}

} // namespace vovedi

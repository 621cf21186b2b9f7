/*
 * Checks two helpers: the depth limit and error messages of parseOutsideAnswer, and how
 * clippedForLog cuts text for logs. failureOf turns each outcome into text, with an empty string
 * for a successful parse, so one table can hold successes and both kinds of failure.
 */
#include "core/outside_answer.h"

#include <gtest/gtest.h>

#include <string>

using vovedi::OutsideAnswerError;
using vovedi::parseOutsideAnswer;

namespace {

std::string nested(int depth, const std::string &inner = "1")
{
    // For example, nested(3) is [[[1]]]: depth counts the brackets wrapped around inner.
    return std::string(static_cast<size_t>(depth), '[') + inner
            + std::string(static_cast<size_t>(depth), ']');
}

std::string failureOf(const std::string &text, int maxDepth)
{
    // Only OutsideAnswerError is caught; any other exception escapes and fails the test.
    try {
        (void)parseOutsideAnswer(text, maxDepth);
    } catch (const OutsideAnswerError &error) {
        return error.what();
    }
    return {};
}

} // namespace

TEST(OutsideAnswer, DepthLimitAndOurOwnErrors)
{
    const std::string tooDeep = "the answer is nested too deeply";
    const std::string invalid = "the answer is not valid JSON";
    struct Case {
        const char *what;
        std::string text;
        int maxDepth;
        std::string failure; // empty: parsed
    };
    // The limit is inclusive and counts objects as well as arrays: 4 levels pass at maxDepth 4,
    // and 5 fail. The 50 000 unclosed brackets are reported as too deep rather than invalid, so
    // the depth limit takes effect before the end of the text is reached.
    const Case cases[] = {
            {"at the limit", nested(4), 4, {}},
            {"one past the limit", nested(5), 4, tooDeep},
            {"objects count too", R"({"a":{"b":{"c":{"d":{}}}}})", 4, tooDeep},
            {"brackets inside strings do not count", nested(2, R"("[[[[[[{{{{")"), 4, {}},
            {"a scalar", "42", 0, {}},
            {"deep and unbalanced", std::string(50'000, '['), 32, tooDeep},
            {"cut short", R"({"choices":[)", 32, invalid},
            {"not JSON", "<html>nope</html>", 32, invalid},
            {"empty", "", 32, invalid},
            {"trailing rubbish", "{} {}", 32, invalid},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(failureOf(c.text, c.maxDepth), c.failure);
    }
}

TEST(OutsideAnswer, LogTextIsCutShortOnACharacterBoundary)
{
    EXPECT_EQ(vovedi::clippedForLog(QStringLiteral("short"), 10), QStringLiteral("short"));
    // The suffix counts what was dropped: 10 characters cut to 4 leaves 6 more.
    EXPECT_EQ(vovedi::clippedForLog(QStringLiteral("abcdefghij"), 4),
            QStringLiteral("abcd… (6 more characters)"));
    // "🌿" is two UTF-16 units: never cut between them.
    EXPECT_EQ(vovedi::clippedForLog(QStringLiteral("ab🌿cd"), 3), QStringLiteral("ab… (4 more characters)"));
}

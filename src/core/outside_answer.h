#pragma once

// Reading what an outside service answered (the remote chat model, the sound server, the
// voice service). Their documents are not ours: a JSON answer is parsed with a depth limit, so
// that a hostile or broken answer cannot exhaust the stack while it is parsed, written or freed,
// and a failure is told in a short text of our own rather than the parser's message, which
// quotes the answer. An answer reaches a log line only cut short.

#include <nlohmann/json.hpp>

#include <QString>

#include <stdexcept>
#include <string_view>

namespace vovedi {

class OutsideAnswerError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Far deeper than any answer we read (the chat model's reply sits four levels down).
constexpr int kMaxOutsideAnswerDepth = 32;

// The JSON document, or OutsideAnswerError with "the answer is not valid JSON" or "the answer
// is nested too deeply".
[[nodiscard]] nlohmann::ordered_json parseOutsideAnswer(
        std::string_view text, int maxDepth = kMaxOutsideAnswerDepth);
[[nodiscard]] nlohmann::ordered_json parseOutsideAnswer(
        const QString &text, int maxDepth = kMaxOutsideAnswerDepth);

// At most `maxChars` characters of an answer for a log line, with how much was left out.
[[nodiscard]] QString clippedForLog(const QString &text, qsizetype maxChars = 500);

} // namespace vovedi

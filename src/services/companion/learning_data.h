#pragma once

// The four values the learning service keeps in the preference store, each one JSON text
// under its own key: what they look like, how they are read back, and how the small ones are
// written. Decoding touches no service state and may run on a worker thread.
//
// Stored text is compact JSON exactly as nlohmann::ordered_json's dump() writes it: no blanks,
// keys in insertion order, text as UTF-8 (only quotes, backslashes and control characters
// escaped). Real numbers (the profile's two averages) are written with the fewest digits that
// read back to the same double, and always with a fraction or an exponent, so 150 is written
// "150.0" and 100/3 "33.333333333333336". A reader must not expect JavaScript's "150".

#include "services/companion/exchange_history.h"

#include <QFuture>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <array>
#include <optional>
#include <string>
#include <vector>

namespace vovedi::learning_data {

// In the order they are loaded and saved.
enum class Item { userProfile = 0, conversationHistory, topicPreferences, responsePatterns };
inline constexpr int kItemCount = 4;
[[nodiscard]] QString keyOf(Item item);
[[nodiscard]] QString keyOf(int itemIndex);

struct TopicCount {
    QString topic;
    qint64 count = 0;
};
// In order of first insertion.
using TopicCounts = std::vector<TopicCount>;

struct ResponsePattern {
    QString category;
    QStringList texts;
};
// In order of first insertion.
using ResponsePatterns = std::vector<ResponsePattern>;

// What was read from the store on the UI thread: the texts of the keys present, up to the
// first key that could not be read at all (stored with another type).
struct StoredTexts {
    std::array<std::optional<QString>, kItemCount> texts;
    std::optional<int> unreadableItem;
    QString unreadableError;
};

// Every item that decoded, up to the first failure; the items after it were not looked at.
struct Decoded {
    std::optional<nlohmann::ordered_json> userProfile;
    std::optional<ExchangeHistory> history;
    std::optional<TopicCounts> topicCounts;
    std::optional<ResponsePatterns> responsePatterns;
    std::optional<int> failedItem;
    QString error; // names the key, then what was wrong
};

[[nodiscard]] Decoded decode(const StoredTexts &stored);
// decode() on a pool thread; the future always finishes with a result.
[[nodiscard]] QFuture<Decoded> decodeInBackground(StoredTexts stored);

[[nodiscard]] std::string encode(const nlohmann::ordered_json &userProfile);
[[nodiscard]] std::string encode(const TopicCounts &topicCounts);
[[nodiscard]] std::string encode(const ResponsePatterns &responsePatterns);

} // namespace vovedi::learning_data

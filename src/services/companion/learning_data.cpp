/*
 * Turns the four stored JSON texts of the learning service into typed values and back. decode()
 * walks the items in key order, parses each present text with nlohmann's ordered JSON and checks
 * its shape, and stops at the first item that cannot be read or does not decode.
 * decodeInBackground() runs the same walk on the global thread pool and delivers a Decoded even
 * when decoding throws. The encode() overloads write the profile, the topic counts and the
 * response patterns through one dump helper, so every saved text has the same compact form.
 */
#include "services/companion/learning_data.h"

#include <QPromise>
#include <QThreadPool>

#include <memory>
#include <stdexcept>

namespace vovedi::learning_data {
namespace {

using Json = nlohmann::ordered_json;

// Indexed by the Item value, so this order must match the enum: keyOf(Item::topicPreferences) is
// element 2.
constexpr const char *kKeys[kItemCount] = {"learning_user_profile", "learning_conversation_history",
        "learning_topic_preferences", "learning_response_patterns"};

// nlohmann's parser throws on text that is not JSON; decode() catches that and reports it under
// the item's key.
Json parse(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return Json::parse(bytes.cbegin(), bytes.cend());
}

QString qText(const std::string &utf8)
{
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

Json requireObject(Json value, const char *what)
{
    if (!value.is_object())
        throw std::runtime_error(std::string(what) + " is not a JSON object");
    return value;
}

// Keeps the stored key order and rejects a real count such as 2.0. Example: {"work":3,"sleep":1}
// gives work=3, then sleep=1.
TopicCounts decodeTopicCounts(const Json &object)
{
    TopicCounts counts;
    counts.reserve(object.size());
    for (const auto &[topic, count] : object.items()) {
        if (!count.is_number_integer())
            throw std::runtime_error("the count of topic '" + topic + "' is not an integer");
        counts.push_back({qText(topic),
                count.is_number_unsigned() ? static_cast<qint64>(count.get<std::uint64_t>())
                                           : count.get<std::int64_t>()});
    }
    return counts;
}

ResponsePatterns decodeResponsePatterns(const Json &object)
{
    ResponsePatterns patterns;
    patterns.reserve(object.size());
    // Each category must map to a list of text; one wrong element rejects the whole item, not just
    // that category.
    for (const auto &[category, list] : object.items()) {
        if (!list.is_array())
            throw std::runtime_error("the patterns of '" + category + "' are not a list");
        QStringList texts;
        texts.reserve(static_cast<qsizetype>(list.size()));
        for (const Json &text : list) {
            if (!text.is_string())
                throw std::runtime_error("the patterns of '" + category + "' hold a value that is not text");
            texts.push_back(qText(text.get_ref<const std::string &>()));
        }
        patterns.push_back({qText(category), std::move(texts)});
    }
    return patterns;
}

// Each case fills only its own field of `into`, so items decoded earlier stay set when a later one
// throws.
void decodeItem(Item item, const QString &text, Decoded &into)
{
    switch (item) {
    case Item::userProfile:
        into.userProfile = requireObject(parse(text), "the profile");
        return;
    case Item::conversationHistory:
        into.history = ExchangeHistory::fromJson(parse(text));
        return;
    case Item::topicPreferences:
        into.topicCounts = decodeTopicCounts(requireObject(parse(text), "the topic counts"));
        return;
    case Item::responsePatterns:
        into.responsePatterns = decodeResponsePatterns(requireObject(parse(text), "the response patterns"));
        return;
    }
}

std::string dump(const Json &value)
{
    // Bytes that are not UTF-8 become replacement characters; a save never fails on them.
    return value.dump(-1, ' ', false, Json::error_handler_t::replace);
}

} // namespace

QString keyOf(Item item)
{
    return keyOf(static_cast<int>(item));
}

QString keyOf(int itemIndex)
{
    return QLatin1String(kKeys[itemIndex]);
}

Decoded decode(const StoredTexts &stored)
{
    Decoded decoded;
    // Example: with the profile and history present and the topic counts malformed, decoded keeps
    // those two, failedItem is 2, and the response patterns are not parsed even if present.
    for (int index = 0; index < kItemCount; ++index) {
        // A key the store could not read ends the walk the same way as one that fails to parse, so
        // the caller sees one kind of failure.
        if (stored.unreadableItem == index) {
            decoded.failedItem = index;
            decoded.error = stored.unreadableError;
            break;
        }
        const std::optional<QString> &text = stored.texts[static_cast<size_t>(index)];
        if (!text)
            continue; // absent: the item keeps what it holds
        try {
            decodeItem(static_cast<Item>(index), *text, decoded);
        } catch (const std::exception &error) {
            decoded.failedItem = index;
            decoded.error = keyOf(index) + QStringLiteral(": ") + QString::fromUtf8(error.what());
            break;
        }
    }
    return decoded;
}

QFuture<Decoded> decodeInBackground(StoredTexts stored)
{
    // Shared so the pool task keeps the promise alive after this function returns; start() runs
    // before the future is handed out, so the future is already running when the caller gets it.
    auto promise = std::make_shared<QPromise<Decoded>>();
    QFuture<Decoded> future = promise->future();
    promise->start();
    QThreadPool::globalInstance()->start([promise, stored = std::move(stored)] {
        try {
            promise->addResult(decode(stored));
        } catch (const std::exception &error) { // out of memory: report it like any failed load
            Decoded failed;
            // Item 0 marks the load as failed from the first key, because nothing decoded on this
            // path is kept.
            failed.failedItem = 0;
            failed.error = QString::fromUtf8(error.what());
            promise->addResult(std::move(failed));
        }
        promise->finish();
    });
    return future;
}

std::string encode(const nlohmann::ordered_json &userProfile)
{
    return dump(userProfile);
}

std::string encode(const TopicCounts &topicCounts)
{
    Json object = Json::object();
    // If two entries share a topic, the later count replaces the earlier one at the first entry's
    // position.
    for (const TopicCount &entry : topicCounts)
        object[entry.topic.toStdString()] = entry.count;
    return dump(object);
}

std::string encode(const ResponsePatterns &responsePatterns)
{
    Json object = Json::object();
    for (const ResponsePattern &pattern : responsePatterns) {
        Json texts = Json::array();
        for (const QString &text : pattern.texts)
            texts.push_back(text.toStdString());
        // A repeated category likewise keeps only its last list.
        object[pattern.category.toStdString()] = std::move(texts);
    }
    return dump(object);
}

} // namespace vovedi::learning_data

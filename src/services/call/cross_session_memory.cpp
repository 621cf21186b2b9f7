/*
 * Keeps cross-call memory in the preference store as three values: a ranked topic list and two
 * JSON object texts, one mapping topic to call count and one holding the last feeling. load parses
 * each value into a local and assigns its member only once the whole value is valid, so a damaged
 * value leaves its member as it was and stops the reading of later values. save folds a call's
 * topics into the counts, reranks them and builds every text before its first write, then awaits
 * the writes in order.
 */
#include "services/call/cross_session_memory.h"

#include "core/log_safe_error.h"
#include "core/logging.h"
#include "core/preference_store.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <stdexcept>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

QString key(const char *name)
{
    return QString::fromLatin1(name);
}

// Throws the library's parse error for malformed text, and a runtime_error naming the key when the
// text parses to anything but an object, such as an array.
Json parseObject(const QString &text, const char *what)
{
    Json json = Json::parse(text.toStdString());
    if (!json.is_object())
        throw std::runtime_error(std::string(what) + " is not a JSON object");
    return json;
}

} // namespace

void CrossSessionMemory::load(PreferenceStore &store)
{
    // Names the value being read when a throw happens, so the catch quarantines that key and no
    // other; it is moved forward before each read.
    const char *reading = kTopicsKey;
    try {
        // A missing list gives an empty list rather than an error.
        crossSessionTopics = store.getStringList(key(kTopicsKey)).value_or(QStringList {});

        reading = kTopicFrequencyKey;
        if (const auto text = store.getString(key(kTopicFrequencyKey))) {
            // Filled aside and assigned only after every entry checks out: with {"sleep": 2,
            // "work": "x"} the throw at work leaves topicFrequency unchanged.
            OrderedMap<int> frequency;
            const Json stored = parseObject(*text, kTopicFrequencyKey);
            for (const auto &[topic, count] : stored.items()) {
                if (!count.is_number_integer())
                    throw std::runtime_error("the count of " + topic + " is not an integer");
                frequency.set(QString::fromStdString(topic), count.get<int>());
            }
            topicFrequency = frequency;
        }

        reading = kLastEmotionKey;
        if (const auto text = store.getString(key(kLastEmotionKey))) {
            TextMap emotion;
            const Json stored = parseObject(*text, kLastEmotionKey);
            for (const auto &[name, value] : stored.items()) {
                if (!value.is_string())
                    throw std::runtime_error("the value of " + name + " is not a text");
                emotion.set(QString::fromStdString(name), QString::fromStdString(value.get<std::string>()));
            }
            lastEmotionalState = emotion;
        }

        qCInfo(lcCall).noquote() << QStringLiteral("📚 Loaded cross-session memory: ")
                        + QString::number(crossSessionTopics.size()) + QStringLiteral(" topics, ")
                        + QString::number(topicFrequency.size()) + QStringLiteral(" frequency entries");
    } catch (const std::exception &error) {
        // For example, a readable topic list followed by a broken frequency text keeps the loaded
        // topics, leaves the counts and the last feeling as they were, and quarantines only the
        // frequency key.
        const QString text = logSafeError(error);
        qCWarning(lcCall).noquote() << QStringLiteral("Error loading cross-session memory: ") + text;
        // The next save rewrites this key; keep what could not be read.
        store.quarantine(key(reading), text);
    }
}

void CrossSessionMemory::preloadInto(CallConversation &call) const
{
    if (!crossSessionTopics.isEmpty()) {
        // mid copies at most three from the front, which are the most frequent, or all of them
        // when fewer are remembered.
        call.discussedTopics.append(crossSessionTopics.mid(0, kPreloadedTopics));
        qCInfo(lcCall).noquote() << QStringLiteral("📚 Loaded previous session topics: ")
                        + conversation::describe(crossSessionTopics);
    }
    if (!lastEmotionalState.isEmpty()) {
        // previous gets the remembered primary feeling, or an empty text when the stored state had
        // none.
        call.emotionalState.set(QStringLiteral("previous"),
                lastEmotionalState.value(QStringLiteral("primary")).value_or(QString()));
        qCInfo(lcCall).noquote() << QStringLiteral("💭 Loaded previous emotional state: ")
                        + conversation::describe(lastEmotionalState);
    }
}

QCoro::Task<void> CrossSessionMemory::save(
        PreferenceStore &store, QStringList currentSessionTopics, TextMap emotionalState)
{
    // Everything is decided before the first write; after it this object is not touched
    // again, since its owner may be gone by the time the store answers.
    for (const QString &topic : currentSessionTopics)
        topicFrequency.set(topic, topicFrequency.value(topic).value_or(0) + 1);

    // Equal counts keep the order in which the topics were first counted.
    QList<OrderedMap<int>::Entry> ranked = topicFrequency.entries();
    // Example: counts {sleep: 2, work: 1} and a call with [work, music] become {sleep: 2, work: 2,
    // music: 1}, which rank as sleep, work, music; only the first ten are kept.
    std::stable_sort(
            ranked.begin(), ranked.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    crossSessionTopics.clear();
    for (const auto &entry : ranked.mid(0, kRememberedTopics))
        crossSessionTopics.push_back(entry.first);
    // A local copy, so the writes and the log line below use a value that outlives this object.
    const QStringList topics = crossSessionTopics;

    Json frequency = Json::object();
    for (const auto &[topic, count] : topicFrequency)
        frequency[topic.toStdString()] = count;
    const QString frequencyText = QString::fromStdString(frequency.dump());

    // A call that only carried the remembered feeling leaves it as it was.
    std::optional<QString> emotionText;
    // intensity falls back to moderate when the call set only a primary feeling.
    if (const auto primary = emotionalState.value(QStringLiteral("primary"))) {
        lastEmotionalState = TextMap {{QStringLiteral("primary"), *primary},
                {QStringLiteral("intensity"),
                        emotionalState.value(QStringLiteral("intensity"))
                                .value_or(QStringLiteral("moderate"))}};
        Json emotion = Json::object();
        for (const auto &[name, value] : lastEmotionalState)
            emotion[name.toStdString()] = value.toStdString();
        emotionText = QString::fromStdString(emotion.dump());
    }

    // The writes run in order and a throw skips the rest, so the topics may be stored while the
    // counts are not; the failure is only logged.
    try {
        co_await store.setStringList(key(kTopicsKey), topics);
        co_await store.setString(key(kTopicFrequencyKey), frequencyText);
        if (emotionText)
            co_await store.setString(key(kLastEmotionKey), *emotionText);
        qCInfo(lcCall).noquote() << QStringLiteral("💾 Saved cross-session memory: ")
                        + QString::number(currentSessionTopics.size())
                        + QStringLiteral(" current session topics, ") + QString::number(topics.size())
                        + QStringLiteral(" total tracked topics");
    } catch (const std::exception &error) {
        qCWarning(lcCall).noquote() << QStringLiteral("Error saving cross-session memory: ")
                        + QString::fromUtf8(error.what());
    }
}

} // namespace vovedi

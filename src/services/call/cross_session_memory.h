#pragma once

// What voice calls remember of each other: the topics mentioned most often (counted once per
// call), and the last feeling a call detected. Read from the preference store once, when the
// call service is created; preloaded into each new call; written at the end of a call that
// mentioned a topic or carried a feeling.

#include "core/ordered_map.h"
#include "services/call/conversation_tracking.h"

#include <QCoroTask>
#include <QStringList>

namespace vovedi {

class PreferenceStore;

class CrossSessionMemory {
public:
    static constexpr auto kTopicsKey = "cross_session_topics";
    static constexpr auto kTopicFrequencyKey = "cross_session_topic_frequency";
    static constexpr auto kLastEmotionKey = "cross_session_last_emotion";
    static constexpr int kRememberedTopics = 10;
    static constexpr int kPreloadedTopics = 3;

    // At most ten topics, the most frequent first.
    QStringList crossSessionTopics;
    // Topic to the number of calls that mentioned it, in the order topics were first counted.
    OrderedMap<int> topicFrequency;
    // "primary" and "intensity" of the last call that detected a feeling.
    TextMap lastEmotionalState;

    // Reads the three stored values in order; a value that cannot be read ends the load with
    // a log line, keeping what was read before it (and the stored value, for later repair).
    void load(PreferenceStore &store);
    // Fills a freshly emptied call with up to three remembered topics and the last feeling.
    void preloadInto(CallConversation &call) const;
    // Counts the call's topics, ranks the topics, remembers the call's feeling and stores all.
    QCoro::Task<void> save(PreferenceStore &store, QStringList currentSessionTopics, TextMap emotionalState);
};

} // namespace vovedi

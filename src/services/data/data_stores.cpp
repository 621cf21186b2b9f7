#include "services/data/data_stores.h"

#include <QHash>

namespace vovedi::data {
namespace {

struct Entry {
    const char *key;
    StoreRule rule;
};

constexpr StoreRule kKeep {};
constexpr StoreRule kTexts {MergeRule::texts};

// Every key the services write, with its merge rule.
const Entry kEntries[] = {
        // The chat and what the offline companion learned from it.
        {"ai_chat_history", {MergeRule::records, "timestamp", ListOrder::oldestFirst}},
        {"learning_user_profile", kKeep},
        {"learning_conversation_history", kKeep},
        {"learning_topic_preferences", kKeep},
        {"learning_response_patterns", kKeep},
        // The call log and the call's memory across sessions.
        {"call_history", {MergeRule::records, "timestamp", ListOrder::newestFirst}},
        {"cross_session_topics", kTexts},
        {"cross_session_topic_frequency", kKeep},
        {"cross_session_last_emotion", kKeep},
        // Check-ins, memos, meditation, health.
        {"mood_entries", {MergeRule::records, "timestamp", ListOrder::newestFirst}},
        {"voice_memos", {MergeRule::records, "createdAt", ListOrder::newestFirst}},
        {"meditation_history", {MergeRule::records, "startedAt", ListOrder::newestFirst}},
        {"workouts", {MergeRule::records, "date", ListOrder::newestFirst}},
        {"nutrition_entries", {MergeRule::records, "date", ListOrder::newestFirst}},
        {"sleep_entries", {MergeRule::records, "bedTime", ListOrder::newestFirst}},
        // Rewards and purchases.
        {"total_points", kKeep},
        {"current_streak", kKeep},
        {"coins", kKeep},
        {"activity_counts", kKeep},
        {"rewards", {MergeRule::records, nullptr, ListOrder::oldestFirst}},
        {"purchased_items", kTexts},
        // The safety plan: its lines in the order the plan reads.
        {"safety_plan", {MergeRule::records, nullptr, ListOrder::oldestFirst}},
        // Settings.
        {"theme_mode", kKeep},
        {"font_scale", kKeep},
        {"speak_replies", kKeep},
        {"openai_api_base_url", kKeep},
        {"voice_synthesis_host", kKeep},
        {"voice_synthesis_voice_id", kKeep},
        {"pi_server_host", kKeep},
        {"pi_server_port", kKeep},
        {"reminder_enabled", kKeep},
        {"reminder_time", kKeep},
        {"reminder_include_journal", kKeep},
        {"reminder_last_due", kKeep},
        {"window_geometry", kKeep},
};

// Kept in the secure store; listed so that a copy left in the preferences by an older
// version, or a hand-made export naming them, never travels.
const char *const kSecrets[] = {
        "user_pin",
        "openai_api_key",
        "voice_synthesis_api_key",
};

const QHash<QString, StoreRule> &rules()
{
    static const QHash<QString, StoreRule> table = [] {
        QHash<QString, StoreRule> rules;
        for (const Entry &entry : kEntries)
            rules.insert(QLatin1String(entry.key), entry.rule);
        return rules;
    }();
    return table;
}

bool isActivitySegmentKey(const QString &key)
{
    static const QLatin1String prefix("activity_log_");
    if (!key.startsWith(prefix) || key.size() == prefix.size())
        return false;
    bool number = false;
    const int index = key.mid(prefix.size()).toInt(&number);
    return number && index >= 0 && QString::number(index) == key.mid(prefix.size());
}

} // namespace

std::optional<StoreRule> ruleFor(const QString &key)
{
    if (isActivitySegmentKey(key))
        return StoreRule {MergeRule::activitySegment, "timestamp", ListOrder::oldestFirst};
    const auto found = rules().constFind(key);
    if (found == rules().cend())
        return std::nullopt;
    return *found;
}

bool isSecretKey(const QString &key)
{
    for (const char *secret : kSecrets) {
        if (key == QLatin1String(secret))
            return true;
    }
    return false;
}

} // namespace vovedi::data

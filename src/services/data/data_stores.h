#pragma once

// What export and import know of each preference key: whether it is a secret (never written
// to an export, never read from one) and how an import that merges into existing data treats
// it. Every key a service writes is listed here, so that a store added later cannot slip out
// of the exports unnoticed (the data tests fill a profile and check each key against this list).

#include <QString>

#include <optional>

namespace vovedi::data {

enum class MergeRule {
    // A value of its own (a setting, a counter, a whole JSON text): an existing one is kept.
    keepExisting,
    // A list of JSON records: a record is added when no record with its "id" (or, for
    // records without one, its very text) is there; existing records keep their places.
    records,
    // A list of plain texts: a text is added when it is not there.
    texts,
    // One segment of the activity log ("activity_log_<n>"): the segments are merged as one list.
    activitySegment,
};

enum class ListOrder { newestFirst, oldestFirst, unordered };

struct StoreRule {
    MergeRule merge = MergeRule::keepExisting;
    // For records: the field that orders the list, and which way, so that an added record
    // lands where the service would have put it.
    const char *timeField = nullptr;
    ListOrder order = ListOrder::unordered;
};

// The rule for a key, or nullopt for a key no service is known to write (still exported;
// merged as keepExisting or, for a list, as texts).
[[nodiscard]] std::optional<StoreRule> ruleFor(const QString &key);

// PIN hash, keys of the outside services, and anything else that belongs in the secure store:
// never exported, and skipped when an export file names them.
[[nodiscard]] bool isSecretKey(const QString &key);

} // namespace vovedi::data

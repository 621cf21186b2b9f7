/*
 * Converts a journal entry to and from its row map, where times are integer milliseconds and the
 * tags one comma-joined text. fromMap requires title, content and both times, and accepts id, mood
 * and tags as absent or null; copyWith gives an edited entry that keeps the id and creation time.
 * joinTags and splitTags are the pair for the tags column, and splitTags turns an empty text back
 * into no tags.
 */
#include "models/journal_entry.h"

#include <stdexcept>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;

// Decodes the string as UTF-8; callers check is_string first, because get_ref on another JSON type
// throws.
QString toQString(const Json &value)
{
    const auto &text = value.get_ref<const std::string &>();
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

QString requiredText(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_string())
        throw std::invalid_argument(std::string("journal entry needs a text \"") + key + "\"");
    return toQString(*it);
}

LocalDateTime requiredTime(const Json &map, const char *key)
{
    const auto it = map.find(key);
    if (it == map.end() || !it->is_number_integer())
        throw std::invalid_argument(std::string("journal entry needs \"") + key + "\" in milliseconds");
    // Refused rather than changed when beyond what microseconds hold.
    qint64 us = 0;
    // For example, 1500 ms becomes 1500000 µs; a millisecond count whose product with 1000
    // overflows qint64 is refused.
    if (__builtin_mul_overflow(it->get<qint64>(), qint64(1000), &us))
        throw std::invalid_argument(std::string("journal entry has \"") + key + "\" out of range");
    return LocalDateTime::fromMicrosecondsSinceEpoch(us);
}

// Absent and null both mean "no value".
const Json *optionalField(const Json &map, const char *key)
{
    const auto it = map.find(key);
    return it == map.end() || it->is_null() ? nullptr : &*it;
}

} // namespace

Json JournalEntry::toMap() const
{
    Json map;
    map["id"] = id ? Json(*id) : Json(nullptr);
    map["title"] = title.toStdString();
    map["content"] = content.toStdString();
    map["createdAt"] = createdAt.millisecondsSinceEpoch();
    map["updatedAt"] = updatedAt.millisecondsSinceEpoch();
    map["mood"] = mood ? Json(mood->toStdString()) : Json(nullptr);
    // The join adds no escaping, so a tag that holds a comma is read back as two tags, and a list
    // holding only an empty tag is read back as no tags.
    map["tags"] = joinTags(tags).toStdString();
    return map;
}

JournalEntry JournalEntry::fromMap(const Json &map)
{
    if (!map.is_object())
        throw std::invalid_argument("journal entry is not a map");
    JournalEntry entry;
    if (const Json *id = optionalField(map, "id")) {
        if (!id->is_number_integer())
            throw std::invalid_argument("journal entry has an \"id\" that is not an integer");
        entry.id = id->get<qint64>();
    }
    entry.title = requiredText(map, "title");
    entry.content = requiredText(map, "content");
    entry.createdAt = requiredTime(map, "createdAt");
    entry.updatedAt = requiredTime(map, "updatedAt");
    if (const Json *mood = optionalField(map, "mood")) {
        if (!mood->is_string())
            throw std::invalid_argument("journal entry has a \"mood\" that is not text");
        entry.mood = toQString(*mood);
    }
    if (const Json *tags = optionalField(map, "tags")) {
        if (!tags->is_string())
            throw std::invalid_argument("journal entry has \"tags\" that are not text");
        entry.tags = splitTags(toQString(*tags));
    }
    return entry;
}

JournalEntry JournalEntry::copyWith(QString newTitle, QString newContent, std::optional<QString> newMood,
        QStringList newTags, LocalDateTime newUpdatedAt) const
{
    JournalEntry copy = *this;
    copy.title = std::move(newTitle);
    copy.content = std::move(newContent);
    // Passing nullopt keeps the old mood, so copyWith cannot clear one.
    if (newMood)
        copy.mood = std::move(newMood);
    copy.tags = std::move(newTags);
    copy.updatedAt = newUpdatedAt;
    return copy;
}

QString JournalEntry::joinTags(const QStringList &tags)
{
    return tags.join(QLatin1Char(','));
}

QStringList JournalEntry::splitTags(const QString &text)
{
    // Without this check, splitting "" would give one empty tag instead of none.
    if (text.isEmpty())
        return {};
    return text.split(QLatin1Char(','));
}

} // namespace vovedi

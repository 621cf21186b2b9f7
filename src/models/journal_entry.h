#pragma once

// One journal entry: a row of the journal_entries table in memory. Its map is the row as
// the table stores it: times as whole milliseconds since the Unix epoch, the tags joined by
// "," and absent values (a new entry's id, no mood) as null.

#include "core/local_date_time.h"

#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>

namespace vovedi {

struct JournalEntry {
    std::optional<qint64> id; // absent until SQLite has assigned one
    QString title;
    QString content;
    LocalDateTime createdAt;
    LocalDateTime updatedAt;
    std::optional<QString> mood;
    QStringList tags;

    // "id", "title", "content", "createdAt", "updatedAt", "mood", "tags", in this order.
    [[nodiscard]] nlohmann::ordered_json toMap() const;
    // Throws std::invalid_argument when "title" or "content" is not text, a time is not an
    // integer, or "id", "mood" or "tags" holds a value of the wrong kind.
    [[nodiscard]] static JournalEntry fromMap(const nlohmann::ordered_json &map);

    // The same entry (id, creation time) with new values; no mood keeps the old one.
    [[nodiscard]] JournalEntry copyWith(QString newTitle, QString newContent, std::optional<QString> newMood,
            QStringList newTags, LocalDateTime newUpdatedAt) const;

    // The stored forms of the tags: joined by "," with nothing added; an empty text is no tag.
    [[nodiscard]] static QString joinTags(const QStringList &tags);
    [[nodiscard]] static QStringList splitTags(const QString &text);

    bool operator==(const JournalEntry &) const = default;
};

} // namespace vovedi

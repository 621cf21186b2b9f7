#pragma once

// The journal's four operations on the database file (list, insert, update, delete) and a
// full-text search over titles and content. Every operation runs on the database's own
// thread and is awaited; a failure is thrown to the caller unchanged. After each completed
// write the service notifies, so that whoever lists the entries reads them again.
//
// The open file is shared by every DatabaseService built on the same DatabaseFile (one per
// data directory); initialize() opens it at start-up, and an operation opens it when an
// earlier open failed.

#include "core/observable.h"
#include "models/journal_entry.h"
#include "services/journal/database_file.h"

#include <QCoroTask>
#include <QList>
#include <QSet>
#include <QString>

namespace vovedi {

class DatabaseService : public Observable {
    Q_OBJECT
public:
    explicit DatabaseService(DatabaseFile &file, QObject *parent = nullptr);

    // Opens (or creates) the database file. Throws what kept it from opening.
    static QCoro::Task<void> initialize(DatabaseFile &file);

    // Every entry, newest createdAt first.
    QCoro::Task<QList<JournalEntry>> getJournalEntries();
    // The new row's id; the entry's own id is not written.
    QCoro::Task<qint64> insertJournalEntry(JournalEntry entry);
    // Rows changed: 1, or 0 when no row has the entry's id.
    QCoro::Task<int> updateJournalEntry(JournalEntry entry);
    // Rows removed: 1, or 0 when no row has the id.
    QCoro::Task<int> deleteJournalEntry(qint64 id);

    // The entries whose title or content holds every word of `query` as the start of a word,
    // in any order, newest first. Whatever the user typed is taken as words: quotes and
    // search operators find themselves as text, never change the query. A query without
    // words gives every entry.
    QCoro::Task<QList<JournalEntry>> searchJournalEntries(QString query);
    // The ids of the entries searchJournalEntries() would give, for a caller that already
    // holds every entry: reading ids only spares decoding what it has. A query without words
    // gives every id.
    QCoro::Task<QSet<qint64>> searchJournalEntryIds(QString query);

    // The full-text query `searchJournalEntries` runs for what the user typed; empty when it
    // holds no words.
    [[nodiscard]] static QString searchExpression(const QString &query);

private:
    DatabaseFile &m_file;
};

} // namespace vovedi

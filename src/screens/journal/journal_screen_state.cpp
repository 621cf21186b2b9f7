/*
 * Drives the journal screen. _loadEntries reads every entry from the database, filters them by the
 * ids the database matches when a search is active, hands the result to the entries model and
 * picks the view. The writes (_save, _update, _delete) set writing, await the database and report
 * through finishWrite or failWrite, while the public save, update and deleteEntry do nothing while
 * a write is in flight. The draft fields serve both the new-entry and edit dialogs, and m_editing
 * tells them apart. After each await a QPointer and the read generation stop a destroyed screen or
 * a superseded read from acting.
 */
#include "screens/journal/journal_screen_state.h"

#include "services/journal/journal_logging.h"

namespace vovedi {

JournalScreenState::JournalScreenState(QObject *parent) : ScreenState(parent)
{
}

void JournalScreenState::setActivity(ActivityService *activity)
{
    if (m_activity == activity)
        return;
    // Plain assignment: servicesChanged is emitted whenever a different pointer is set.
    m_activity = activity;
    Q_EMIT servicesChanged();
}

void JournalScreenState::setDatabase(DatabaseService *database)
{
    if (bindService(m_database, database))
        Q_EMIT servicesChanged();
}

void JournalScreenState::serviceChanged()
{
    // Every change of the database is read again, so the list shows what the table holds.
    m_allEntriesCurrent = false;
    _loadEntries();
}

void JournalScreenState::setClock(ScreenClock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
    Q_EMIT servicesChanged();
}

void JournalScreenState::setSearchQuery(const QString &query)
{
    if (m_searchQuery == query)
        return;
    m_searchQuery = query;
    Q_EMIT searchQueryChanged();
    // A new query reuses the held entries while they are current, so only the matching ids are
    // read.
    _loadEntries();
}

QStringList JournalScreenState::moodWords()
{
    return {QStringLiteral("Happy"), QStringLiteral("Sad"), QStringLiteral("Anxious"),
            QStringLiteral("Excited"), QStringLiteral("Calm"), QStringLiteral("Stressed"),
            QStringLiteral("Grateful"), QStringLiteral("Lonely")};
}

void JournalScreenState::setDraftTitle(const QString &title)
{
    if (m_draftTitle == title)
        return;
    m_draftTitle = title;
    Q_EMIT draftChanged();
}

void JournalScreenState::setDraftContent(const QString &content)
{
    if (m_draftContent == content)
        return;
    m_draftContent = content;
    Q_EMIT draftChanged();
}

void JournalScreenState::setDraftMood(const QString &mood)
{
    // An empty string is stored as no mood, so "" and none compare equal and the change check
    // works.
    const std::optional<QString> next = mood.isEmpty() ? std::nullopt : std::optional(mood);
    if (m_draftMood == next)
        return;
    m_draftMood = next;
    Q_EMIT draftChanged();
}

void JournalScreenState::refresh()
{
    m_allEntriesCurrent = false;
    _loadEntries();
}

void JournalScreenState::startNewEntry()
{
    m_draftTitle.clear();
    m_draftContent.clear();
    m_draftMood.reset();
    m_draftTags.clear();
    // With no entry being edited, editingId is -1 and update() does nothing.
    m_editing.reset();
    Q_EMIT draftChanged();
}

bool JournalScreenState::startEdit(qint64 id)
{
    const JournalEntry *entry = m_entries.entryWithId(id);
    if (!entry)
        return false;
    // The entry is copied, so the draft does not depend on the model's rows, which a later read
    // may replace.
    m_editing = *entry;
    m_draftTitle = entry->title;
    m_draftContent = entry->content;
    m_draftMood = entry->mood;
    m_draftTags = entry->tags;
    Q_EMIT draftChanged();
    return true;
}

void JournalScreenState::save()
{
    if (m_writing)
        return;
    // No trimming: a title of blanks counts as written.
    if (m_draftTitle.isEmpty() || m_draftContent.isEmpty()) {
        showMessage(QStringLiteral("Please fill in title and content"));
        // An empty title or content shows the message and asks the dialog to close. Nothing is
        // written and writing stays false.
        Q_EMIT dialogCloseRequested();
        return;
    }
    _save();
}

void JournalScreenState::update()
{
    // update() needs an entry started with startEdit.
    if (m_writing || !m_editing)
        return;
    _update();
}

void JournalScreenState::deleteEntry(qint64 id)
{
    if (m_writing)
        return;
    _delete(id);
}

QCoro::Task<void> JournalScreenState::_loadEntries()
{
    if (!m_database)
        co_return;
    // Each call takes a new generation. An earlier read still suspended sees the mismatch after
    // its await and drops its result. For example, typing "a" and then "ab" gives generations 1
    // and 2, and the answer for 1 is ignored.
    const int generation = ++m_readGeneration;
    // A list already shown stays while it is read again; only the first read (or a read
    // after a failure) shows the loading view.
    if (m_view == View::Error)
        setView(View::Loading);
    // The QPointers let each step after an await detect that the screen or the database was
    // destroyed while the coroutine was suspended.
    QPointer<JournalScreenState> self(this);
    QPointer<DatabaseService> database = m_database;
    try {
        // Every entry is held once read; a search then reads only the matching ids and
        // filters what is held, which keeps a search as fast as the index.
        if (!m_allEntriesCurrent) {
            QList<JournalEntry> all = co_await database->getJournalEntries();
            if (!self || generation != m_readGeneration)
                co_return;
            m_allEntries = std::move(all);
            m_allEntriesCurrent = true;
        }
        QList<JournalEntry> entries;
        // A query whose search expression is empty lists every entry unfiltered.
        if (searching()) {
            const QSet<qint64> ids = co_await database->searchJournalEntryIds(m_searchQuery);
            if (!self || generation != m_readGeneration)
                co_return;
            // Matches keep the order of m_allEntries. An entry without an id never matches.
            for (const JournalEntry &entry : std::as_const(m_allEntries))
                if (entry.id && ids.contains(*entry.id))
                    entries.push_back(entry);
        } else {
            entries = m_allEntries;
        }
        // Emptiness is read before the list is moved into the model.
        const bool empty = entries.isEmpty();
        m_entries.setEntries(std::move(entries));
        setView(empty ? View::Empty : View::List);
    } catch (const std::exception &error) {
        // Only the newest read may show an error. An older failing read is ignored.
        if (!self || generation != m_readGeneration)
            co_return;
        const QString reason = QString::fromUtf8(error.what());
        qCWarning(lcJournal).noquote() << QStringLiteral("Journal error: ") + reason;
        setView(View::Error, reason);
    }
}

QCoro::Task<void> JournalScreenState::_save()
{
    // Without a database or a clock nothing happens and writing stays false.
    if (!m_database || !m_clock)
        co_return;
    JournalEntry entry;
    entry.title = m_draftTitle;
    entry.content = m_draftContent;
    entry.createdAt = m_clock->clock().now();
    entry.updatedAt = entry.createdAt;
    entry.mood = m_draftMood;
    entry.tags = m_draftTags;
    // The title is copied before the entry is moved into the insert call, for the activity record.
    const QString title = entry.title;
    setWriting(true);
    QPointer<JournalScreenState> self(this);
    // The activity service is captured before the await, so recording depends only on that service
    // still existing.
    QPointer<ActivityService> activity = m_activity;
    try {
        co_await m_database->insertJournalEntry(std::move(entry));
        // The entry is stored whether or not this screen is still open: it counts either way.
        if (activity)
            activity->recordActivity(QStringLiteral("journal"), QStringLiteral("Journal Entry"), title);
        if (self)
            finishWrite(QStringLiteral("Journal entry saved!"));
    } catch (const std::exception &error) {
        if (self)
            failWrite(QStringLiteral("Could not save the journal entry: "), error);
    }
}

QCoro::Task<void> JournalScreenState::_update()
{
    if (!m_database || !m_clock)
        co_return;
    // Built from the entry captured by startEdit, with the draft fields and the current time.
    const JournalEntry entry = m_editing->copyWith(
            m_draftTitle, m_draftContent, m_draftMood, m_draftTags, m_clock->clock().now());
    setWriting(true);
    QPointer<JournalScreenState> self(this);
    try {
        co_await m_database->updateJournalEntry(entry);
        if (self)
            finishWrite(QStringLiteral("Journal entry updated!"));
    } catch (const std::exception &error) {
        if (self)
            failWrite(QStringLiteral("Could not update the journal entry: "), error);
    }
}

QCoro::Task<void> JournalScreenState::_delete(qint64 id)
{
    if (!m_database)
        co_return;
    // Deleting needs no clock, unlike saving and updating.
    setWriting(true);
    QPointer<JournalScreenState> self(this);
    try {
        co_await m_database->deleteJournalEntry(id);
        if (self)
            finishWrite(QStringLiteral("Journal entry deleted!"));
    } catch (const std::exception &error) {
        if (self)
            failWrite(QStringLiteral("Could not delete the journal entry: "), error);
    }
}

void JournalScreenState::finishWrite(const QString &successText)
{
    // Writing is cleared before the dialog is asked to close, so it is not left waiting.
    setWriting(false);
    Q_EMIT dialogCloseRequested();
    showMessage(successText);
}

void JournalScreenState::failWrite(const QString &prefix, const std::exception &error)
{
    // The reason comes from SQLite; what the user wrote is bound, never part of it.
    const QString reason = QString::fromUtf8(error.what());
    qCWarning(lcJournal).noquote() << prefix + reason;
    setWriting(false);
    showMessage(prefix + reason, MessageKind::Error);
}

void JournalScreenState::setView(View view, const QString &errorText)
{
    // No signal is emitted when both the view and the error text are unchanged.
    if (m_view == view && m_errorText == errorText)
        return;
    m_view = view;
    m_errorText = errorText;
    Q_EMIT viewChanged();
}

void JournalScreenState::setWriting(bool writing)
{
    if (m_writing == writing)
        return;
    m_writing = writing;
    Q_EMIT writingChanged();
}

} // namespace vovedi

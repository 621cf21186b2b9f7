#pragma once

// The journal screen's own state: which of its four views shows, the entries (filtered by
// the search field), and the draft that the new-entry and edit dialogs share. Save, Update
// and Delete keep their dialog open until the write has finished: success closes it and
// says so; failure leaves it open with what the user wrote and says why, on red.

#include "screens/journal/journal_entries_model.h"
#include "screens/screen_clock.h"
#include "screens/screen_state.h"
#include "services/activity/activity_service.h"
#include "services/journal/database_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QtQmlIntegration>

#include <optional>

namespace vovedi {

class JournalScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::DatabaseService *database READ database WRITE setDatabase NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ScreenClock *clock READ clock WRITE setClock NOTIFY servicesChanged)
    // Where a saved new entry is recorded as an activity; edits and deletes record nothing.
    Q_PROPERTY(vovedi::ActivityService *activity READ activity WRITE setActivity NOTIFY servicesChanged)
    Q_PROPERTY(QAbstractListModel *entries READ entries CONSTANT)
    Q_PROPERTY(View view READ view NOTIFY viewChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY viewChanged)
    Q_PROPERTY(QString searchQuery READ searchQuery WRITE setSearchQuery NOTIFY searchQueryChanged)
    Q_PROPERTY(bool searching READ searching NOTIFY searchQueryChanged)
    Q_PROPERTY(QStringList moodWords READ moodWords CONSTANT)
    Q_PROPERTY(QString draftTitle READ draftTitle WRITE setDraftTitle NOTIFY draftChanged)
    Q_PROPERTY(QString draftContent READ draftContent WRITE setDraftContent NOTIFY draftChanged)
    // One of the mood words, or "" for none.
    Q_PROPERTY(QString draftMood READ draftMood WRITE setDraftMood NOTIFY draftChanged)
    // The edit dialog's entry; -1 while the draft is a new entry.
    Q_PROPERTY(qint64 editingId READ editingId NOTIFY draftChanged)
    // A save, update or delete is being written: its dialog waits.
    Q_PROPERTY(bool writing READ writing NOTIFY writingChanged)
public:
    enum class View { Loading, Error, Empty, List };
    Q_ENUM(View)

    explicit JournalScreenState(QObject *parent = nullptr);

    [[nodiscard]] DatabaseService *database() const { return m_database; }
    void setDatabase(DatabaseService *database);
    [[nodiscard]] ScreenClock *clock() const { return m_clock; }
    void setClock(ScreenClock *clock);
    [[nodiscard]] ActivityService *activity() const { return m_activity; }
    void setActivity(ActivityService *activity);
    [[nodiscard]] QAbstractListModel *entries() { return &m_entries; }
    [[nodiscard]] View view() const { return m_view; }
    [[nodiscard]] QString errorText() const { return m_errorText; }
    [[nodiscard]] QString searchQuery() const { return m_searchQuery; }
    void setSearchQuery(const QString &query);
    [[nodiscard]] bool searching() const
    {
        return !DatabaseService::searchExpression(m_searchQuery).isEmpty();
    }
    [[nodiscard]] static QStringList moodWords();
    [[nodiscard]] QString draftTitle() const { return m_draftTitle; }
    void setDraftTitle(const QString &title);
    [[nodiscard]] QString draftContent() const { return m_draftContent; }
    void setDraftContent(const QString &content);
    [[nodiscard]] QString draftMood() const { return m_draftMood.value_or(QString()); }
    void setDraftMood(const QString &mood);
    [[nodiscard]] qint64 editingId() const { return m_editing && m_editing->id ? *m_editing->id : -1; }
    [[nodiscard]] bool writing() const { return m_writing; }

    // Reads the entries again (Retry, pull to refresh).
    Q_INVOKABLE void refresh();
    // Empties the draft for the new-entry dialog.
    Q_INVOKABLE void startNewEntry();
    // Fills the draft from the entry for the edit dialog; false when it is gone.
    Q_INVOKABLE bool startEdit(qint64 id);
    // The new-entry dialog's Save.
    Q_INVOKABLE void save();
    // The edit dialog's Update.
    Q_INVOKABLE void update();
    // The delete dialog's Delete.
    Q_INVOKABLE void deleteEntry(qint64 id);

Q_SIGNALS:
    void servicesChanged();
    void searchQueryChanged();
    void draftChanged();
    void writingChanged();
    // The dialog that started the write may close.
    void dialogCloseRequested();

protected:
    // The database changed (or another was bound): the entries are read again.
    void serviceChanged() override;

private:
    QCoro::Task<void> _loadEntries();
    QCoro::Task<void> _save();
    QCoro::Task<void> _update();
    QCoro::Task<void> _delete(qint64 id);
    void setView(View view, const QString &errorText = {});
    void setWriting(bool writing);
    void finishWrite(const QString &successText);
    void failWrite(const QString &prefix, const std::exception &error);

    QPointer<DatabaseService> m_database;
    // Every entry, newest first, as last read; a search filters it.
    QList<JournalEntry> m_allEntries;
    bool m_allEntriesCurrent = false;
    QPointer<ScreenClock> m_clock;
    QPointer<ActivityService> m_activity;
    JournalEntriesModel m_entries;
    View m_view = View::Loading;
    QString m_errorText;
    QString m_searchQuery;
    int m_readGeneration = 0;

    QString m_draftTitle;
    QString m_draftContent;
    std::optional<QString> m_draftMood;
    QStringList m_draftTags;
    std::optional<JournalEntry> m_editing;
    bool m_writing = false;
};

} // namespace vovedi

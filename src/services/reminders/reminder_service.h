#pragma once

// The optional daily reminder to check in on one's mood (and, if chosen, to write in the
// journal), shown as a desktop notification at the chosen time while the application runs.
// A reminder that fell due while the application was closed is shown once at the next start.
// Clicking the notification asks for the mood tab. Off by default.
//
// Stored: "reminder_enabled" (bool), "reminder_time" ("HH:mm", default "20:00"),
// "reminder_include_journal" (bool) and "reminder_last_due" (the ISO local time of the last
// due moment dealt with, shown or skipped).

#include "core/clock.h"
#include "core/observable.h"
#include "platform/desktop_notifier.h"

#include <QString>
#include <QTime>
#include <QtQmlIntegration>

#include <memory>

namespace vovedi {

class PreferenceStore;

class ReminderService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool enabled READ enabled WRITE setEnabled NOTIFY changed)
    Q_PROPERTY(QString time READ timeText WRITE setTimeText NOTIFY changed)
    Q_PROPERTY(bool includeJournal READ includeJournal WRITE setIncludeJournal NOTIFY changed)
public:
    // How often the clock is looked at: a suspended computer or a changed clock is noticed
    // within this much.
    static constexpr std::chrono::seconds kCheckInterval {30};

    // Reads the stored settings and shows a reminder missed while closed.
    ReminderService(PreferenceStore &store, Clock &clock, Notifier &notifier, QObject *parent = nullptr);
    ~ReminderService() override;

    [[nodiscard]] bool enabled() const { return m_enabled; }
    // Turning it on starts with the next due moment: one already past today is not shown.
    void setEnabled(bool enabled);
    [[nodiscard]] QString timeText() const { return m_time.toString(u"HH:mm"); }
    // "HH:mm"; anything else is ignored. The next due moment follows the new time.
    void setTimeText(const QString &text);
    [[nodiscard]] bool includeJournal() const { return m_includeJournal; }
    void setIncludeJournal(bool include);

    // The notification's texts for the present settings.
    [[nodiscard]] QString summary() const;
    [[nodiscard]] QString body() const;

Q_SIGNALS:
    // The user clicked a reminder: the mood tab should show.
    void openRequested();

private:
    // The latest moment at the chosen time that is not after `now`.
    [[nodiscard]] LocalDateTime lastDueAtOrBefore(LocalDateTime now) const;
    void check();
    void markDealtWith(LocalDateTime due);

    PreferenceStore &m_store;
    Clock &m_clock;
    Notifier &m_notifier;
    bool m_enabled = false;
    QTime m_time {20, 0};
    bool m_includeJournal = false;
    LocalDateTime m_lastDue;
    std::unique_ptr<Timer> m_checks;
};

} // namespace vovedi

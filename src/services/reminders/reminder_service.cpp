/*
 * Shows the daily mood check-in reminder. The constructor reads the enabled flag, the chosen time,
 * the journal choice and the last due moment already dealt with from the preference store. It then
 * checks once, and again on each periodic clock tick. Each check finds the latest moment at the
 * chosen time that is not after now; if that moment is later than the stored last-due moment, it
 * is recorded first and then a notification is posted. Changing the time or turning the reminder
 * on marks the current due moment as dealt with, so only later moments show. Each setter stores
 * its value and notifies only when the value changes.
 */
#include "services/reminders/reminder_service.h"

#include "core/logging.h"
#include "core/preference_store.h"

#include <QDateTime>

namespace vovedi {

using namespace Qt::StringLiterals;

namespace {

const QString kEnabledKey = u"reminder_enabled"_s;
const QString kTimeKey = u"reminder_time"_s;
const QString kJournalKey = u"reminder_include_journal"_s;
const QString kLastDueKey = u"reminder_last_due"_s;

} // namespace

ReminderService::ReminderService(PreferenceStore &store, Clock &clock, Notifier &notifier, QObject *parent)
    : Observable(parent), m_store(store), m_clock(clock), m_notifier(notifier)
{
    m_enabled = m_store.getBool(kEnabledKey).value_or(false);
    // A missing or unreadable stored time keeps the 20:00 default instead of leaving an invalid
    // QTime.
    if (const QTime stored = QTime::fromString(m_store.getString(kTimeKey).value_or(QString()), u"HH:mm");
            stored.isValid())
        m_time = stored;
    m_includeJournal = m_store.getBool(kJournalKey).value_or(false);
    const auto lastDue = LocalDateTime::parseIso(m_store.getString(kLastDueKey).value_or(QString()));
    // Never dealt with: the reminder starts from now, whatever fell due before it existed.
    m_lastDue = lastDue.value_or(lastDueAtOrBefore(m_clock.now()));
    connect(&m_notifier, &Notifier::activated, this, &ReminderService::openRequested);
    // The first check runs before the timer starts, so a moment that fell due while the
    // application was closed shows at startup, not half a minute later.
    check();
    m_checks = m_clock.startPeriodic(kCheckInterval, [this] { check(); });
}

ReminderService::~ReminderService() = default;

void ReminderService::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    (void)m_store.setBool(kEnabledKey, enabled);
    if (enabled)
        markDealtWith(lastDueAtOrBefore(m_clock.now()));
    notifyListeners();
}

void ReminderService::setTimeText(const QString &text)
{
    const QTime time = QTime::fromString(text, u"HH:mm");
    if (!time.isValid() || time == m_time)
        return;
    m_time = time;
    (void)m_store.setString(kTimeKey, timeText());
    markDealtWith(lastDueAtOrBefore(m_clock.now()));
    notifyListeners();
}

void ReminderService::setIncludeJournal(bool include)
{
    if (m_includeJournal == include)
        return;
    m_includeJournal = include;
    (void)m_store.setBool(kJournalKey, include);
    notifyListeners();
}

QString ReminderService::summary() const
{
    return u"Time for a mood check-in"_s;
}

QString ReminderService::body() const
{
    return m_includeJournal ? u"How are you feeling today? Check in with your mood and write a few lines in your journal."_s
                            : u"How are you feeling today? Take a moment to check in with your mood."_s;
}

LocalDateTime ReminderService::lastDueAtOrBefore(LocalDateTime now) const
{
    const QDate today = now.date();
    // Through QDateTime, which moves a time that a clock change skips to one that exists.
    const auto atTime = [this](QDate day) { return LocalDateTime::fromQDateTime(QDateTime(day, m_time)); };
    const LocalDateTime todays = atTime(today);
    // Example: time 20:00, now 09:15 gives yesterday 20:00; now exactly 20:00 gives today's 20:00,
    // since the comparison includes equality.
    return todays <= now ? todays : atTime(today.addDays(-1));
}

void ReminderService::check()
{
    if (!m_enabled)
        return;
    const LocalDateTime due = lastDueAtOrBefore(m_clock.now());
    // A due moment not later than the last one dealt with has already been shown or skipped.
    if (due <= m_lastDue)
        return;
    // Dealt with before it is shown: a failed notification is not tried every half minute.
    markDealtWith(due);
    m_notifier.notify(summary(), body());
    qCInfo(lcReminders) << "Reminder due";
}

void ReminderService::markDealtWith(LocalDateTime due)
{
    m_lastDue = due;
    (void)m_store.setString(kLastDueKey, due.toIsoString());
}

} // namespace vovedi

/*
 * Holds the safety plan lines in one persisted list and offers checked edits to it. Each edit
 * validates the input and changes the list synchronously, notifies listeners, and hands back the
 * save task, so only the save is awaited by the caller. The crisis line and the emergency number
 * are ordinary lines found by their section.
 */
#include "services/care/safety_plan_service.h"

#include "core/preference_store.h"
#include "services/care/care_logging.h"

#include <QVariantMap>

namespace vovedi {

// Stored under kStoreKey oldest first; when loading fails, the records read before the damage are
// kept, and errors are logged under lcCare with these prefixes.
SafetyPlanService::SafetyPlanService(PreferenceStore &store, QObject *parent)
    : Observable(parent),
      m_store(store),
      m_items({QLatin1String(kStoreKey), ListOrder::oldestFirst, KeepOnFailure::recordsBefore, lcCare,
              QStringLiteral("Error loading safety plan: "), QStringLiteral("Error saving safety plan: ")})
{
    m_items.load(m_store);
    notifyListeners();
}

// Returns the first line in list order whose section matches, or null when none does.
const SafetyPlanItem *SafetyPlanService::single(const char *section) const
{
    for (const SafetyPlanItem &item : items())
        if (item.section == QLatin1String(section))
            return &item;
    return nullptr;
}

QString SafetyPlanService::crisisLineName() const
{
    const SafetyPlanItem *line = single(SafetyPlanItem::kCrisisLine);
    // An absent line gives an empty text.
    return line ? line->text : QString();
}

QString SafetyPlanService::crisisLinePhone() const
{
    const SafetyPlanItem *line = single(SafetyPlanItem::kCrisisLine);
    return line ? line->phone : QString();
}

QString SafetyPlanService::emergencyNumber() const
{
    const SafetyPlanItem *line = single(SafetyPlanItem::kEmergencyNumber);
    return line ? line->phone : QString();
}

QVariantList SafetyPlanService::lines() const
{
    // The index in each map is the line's position in items() at this moment, the one updateItem
    // and removeItem expect; it goes stale after any edit, until the changed notification re-reads
    // the list.
    QVariantList lines;
    lines.reserve(items().size());
    for (qsizetype i = 0; i < items().size(); ++i) {
        const SafetyPlanItem &item = items().at(i);
        lines.push_back(QVariantMap {{QStringLiteral("index"), static_cast<int>(i)},
                {QStringLiteral("section"), item.section}, {QStringLiteral("text"), item.text},
                {QStringLiteral("phone"), item.phone}});
    }
    return lines;
}

QString SafetyPlanService::phoneProblem(const QString &phone)
{
    int digits = 0;
    // Example: "+1 (0) 12-34" passes; "call 12" fails at its first letter; "--" holds no digit and
    // fails after the loop.
    for (const QChar c : phone) {
        if (c.isDigit())
            ++digits;
        else if (!QStringView(u" +-()#*./").contains(c))
            return QStringLiteral("A phone number may hold only digits, spaces and + - ( ) # *");
    }
    // An empty number is accepted because a line may carry text alone.
    if (!phone.isEmpty() && digits == 0)
        return QStringLiteral("A phone number needs at least one digit");
    return {};
}

// Wraps a ready answer in a task, so the edit methods, which are plain functions returning tasks,
// can refuse with the same type that _save returns, leaving the list untouched.
QCoro::Task<std::optional<QString>> SafetyPlanService::refused(QString why)
{
    co_return why;
}

QCoro::Task<std::optional<QString>> SafetyPlanService::addItem(QString section, QString text, QString phone)
{
    // Built with trimmed values first, so the emptiness and phone checks see exactly what would be
    // stored.
    SafetyPlanItem item {section, text.trimmed(), phone.trimmed()};
    if (!SafetyPlanItem::sections().contains(section))
        return refused(QStringLiteral("The safety plan has no such part"));
    if (item.text.isEmpty() && item.phone.isEmpty())
        return refused(QStringLiteral("Write something first"));
    if (const QString problem = phoneProblem(item.phone); !problem.isEmpty())
        return refused(problem);
    m_items.add(std::move(item));
    notifyListeners();
    return _save();
}

QCoro::Task<std::optional<QString>> SafetyPlanService::updateItem(qsizetype index, QString text, QString phone)
{
    if (index < 0 || index >= m_items.size())
        return refused(QStringLiteral("That line is no longer in the plan"));
    // A copy is edited and checked before replaceAt, so a refused update leaves the stored line as
    // it was; the section is kept.
    SafetyPlanItem item = items().at(index);
    item.text = text.trimmed();
    item.phone = phone.trimmed();
    if (item.text.isEmpty() && item.phone.isEmpty())
        return refused(QStringLiteral("Write something first"));
    if (const QString problem = phoneProblem(item.phone); !problem.isEmpty())
        return refused(problem);
    m_items.replaceAt(index, std::move(item));
    notifyListeners();
    return _save();
}

QCoro::Task<std::optional<QString>> SafetyPlanService::removeItem(qsizetype index)
{
    if (index < 0 || index >= m_items.size())
        return refused(QStringLiteral("That line is no longer in the plan"));
    m_items.removeAt(index);
    notifyListeners();
    return _save();
}

QCoro::Task<std::optional<QString>> SafetyPlanService::setSingle(QString section, QString text, QString phone)
{
    if (section != QLatin1String(SafetyPlanItem::kCrisisLine)
            && section != QLatin1String(SafetyPlanItem::kEmergencyNumber))
        return refused(QStringLiteral("That part of the plan holds several lines"));
    SafetyPlanItem item {section, text.trimmed(), phone.trimmed()};
    if (const QString problem = phoneProblem(item.phone); !problem.isEmpty())
        return refused(problem);
    // Every index is visited, so at ends on the last line of that section.
    qsizetype at = -1;
    for (qsizetype i = 0; i < m_items.size(); ++i)
        if (items().at(i).section == section)
            at = i;
    // A blank entry removes an existing line; a filled one replaces it, or is appended when none
    // exists; a blank entry with nothing existing changes nothing but is still saved.
    const bool blank = item.text.isEmpty() && item.phone.isEmpty();
    if (at >= 0 && blank)
        m_items.removeAt(at);
    else if (at >= 0)
        m_items.replaceAt(at, std::move(item));
    else if (!blank)
        m_items.add(std::move(item));
    notifyListeners();
    return _save();
}

QCoro::Task<std::optional<QString>> SafetyPlanService::_save()
{
    return m_items.saveReportingError(m_store);
}

} // namespace vovedi

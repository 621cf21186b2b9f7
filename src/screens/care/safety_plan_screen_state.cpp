/*
 * Serves the safety plan screen. sections() lists the editable steps as maps for the view. Each
 * editing action hands the SafetyPlanService's task to report, which awaits it and turns its
 * outcome into a message or an itemAdded signal. Without a service, every action does nothing.
 */
#include "screens/care/safety_plan_screen_state.h"

#include "models/safety_plan_item.h"

#include <QVariantMap>

namespace vovedi {

SafetyPlanScreenState::SafetyPlanScreenState(QObject *parent) : ScreenState(parent)
{
}

void SafetyPlanScreenState::setService(SafetyPlanService *service)
{
    bindService(m_service, service);
}

QVariantList SafetyPlanScreenState::sections()
{
    // Each entry is one row of the static table; hasPhone tells the view whether the step asks for
    // a phone number.
    struct Part {
        const char *section;
        const char *title;
        const char *hint;
        bool hasPhone;
    };
    // The steps of the Stanley-Brown plan, in the order they are tried.
    static const Part parts[] = {
            {SafetyPlanItem::kWarningSigns, "My warning signs",
                    "Thoughts, moods or situations that tell me a crisis may be coming", false},
            {SafetyPlanItem::kCopingSteps, "Things I can do on my own",
                    "What takes my mind off my problems without contacting anyone", false},
            {SafetyPlanItem::kDistractions, "People and places that distract me",
                    "Who I can be with, and where I can go, to feel better", false},
            {SafetyPlanItem::kSupportPeople, "People I can ask for help",
                    "Friends or family I can call when I need help", true},
            {SafetyPlanItem::kProfessionals, "Professionals and services",
                    "My doctor, therapist or a service I can call, with their numbers", true},
            {SafetyPlanItem::kSafeEnvironment, "Making my surroundings safe",
                    "What I can put away or ask someone to keep for me", false},
    };
    // The table is built once, but the six maps are rebuilt on every call, in table order.
    QVariantList list;
    for (const Part &part : parts)
        list.push_back(QVariantMap {{QStringLiteral("section"), QLatin1String(part.section)},
                {QStringLiteral("title"), QLatin1String(part.title)},
                {QStringLiteral("hint"), QLatin1String(part.hint)},
                {QStringLiteral("hasPhone"), part.hasPhone}});
    return list;
}

QCoro::Task<void> SafetyPlanScreenState::report(
        QCoro::Task<std::optional<QString>> saving, QString success, QString addedTo)
{
    QPointer<SafetyPlanScreenState> self(this);
    // The saving task yields an error text, or nullopt on success.
    const std::optional<QString> problem = co_await std::move(saving);
    // If the screen went away while saving, nothing is shown.
    if (!self)
        co_return;
    if (problem) {
        // On failure, neither itemAdded nor the success message follows.
        showMessage(*problem, MessageKind::Error);
        co_return;
    }
    // An empty string means there is nothing to announce: only additions pass a section, and only
    // single entries pass a success text.
    if (!addedTo.isEmpty())
        Q_EMIT itemAdded(addedTo);
    if (!success.isEmpty())
        showMessage(success, MessageKind::Success);
}

void SafetyPlanScreenState::addItem(const QString &section, const QString &text, const QString &phone)
{
    // An added item is announced through itemAdded with its section and shows no message.
    if (m_service)
        report(m_service->addItem(section, text, phone), {}, section);
}

void SafetyPlanScreenState::updateItem(int index, const QString &text, const QString &phone)
{
    // Updates and removals are silent on success.
    if (m_service)
        report(m_service->updateItem(index, text, phone), {});
}

void SafetyPlanScreenState::removeItem(int index)
{
    if (m_service)
        report(m_service->removeItem(index), {});
}

void SafetyPlanScreenState::saveCrisisLine(const QString &name, const QString &phone)
{
    if (m_service)
        report(m_service->setSingle(QLatin1String(SafetyPlanItem::kCrisisLine), name, phone),
                QStringLiteral("Crisis line saved"));
}

void SafetyPlanScreenState::saveEmergencyNumber(const QString &phone)
{
    // The emergency number has no name, so an empty name is passed with it.
    if (m_service)
        report(m_service->setSingle(QLatin1String(SafetyPlanItem::kEmergencyNumber), {}, phone),
                QStringLiteral("Emergency number saved"));
}

} // namespace vovedi

#pragma once

// The safety plan page's state (and the help sheet's view of the plan): the plan's parts with
// their titles, and the edits, each reported on the window's message bar when it fails.

#include "screens/screen_state.h"
#include "services/care/safety_plan_service.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

#include <optional>

namespace vovedi {

class SafetyPlanScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::SafetyPlanService *service READ service WRITE setService NOTIFY viewChanged)
    // The parts that hold a list, in the plan's order, one map each: "section" (as stored),
    // "title", "hint", "hasPhone".
    Q_PROPERTY(QVariantList sections READ sections CONSTANT)
public:
    explicit SafetyPlanScreenState(QObject *parent = nullptr);

    [[nodiscard]] SafetyPlanService *service() const { return m_service; }
    void setService(SafetyPlanService *service);
    [[nodiscard]] static QVariantList sections();

    Q_INVOKABLE void addItem(const QString &section, const QString &text, const QString &phone);
    Q_INVOKABLE void updateItem(int index, const QString &text, const QString &phone);
    Q_INVOKABLE void removeItem(int index);
    // A blank name and number take the line out of the plan.
    Q_INVOKABLE void saveCrisisLine(const QString &name, const QString &phone);
    Q_INVOKABLE void saveEmergencyNumber(const QString &phone);

Q_SIGNALS:
    // The line was kept: the part's fields can be emptied.
    void itemAdded(const QString &section);

private:
    QCoro::Task<void> report(QCoro::Task<std::optional<QString>> saving, QString success, QString addedTo = {});

    QPointer<SafetyPlanService> m_service;
};

} // namespace vovedi

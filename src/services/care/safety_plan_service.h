#pragma once

// The user's safety plan, kept on this computer: warning signs, coping steps, people and
// places that distract, people to ask for help, professionals and services with their numbers,
// how to make the surroundings safe, and the user's own crisis line and emergency number.
// One list under "safety_plan", a JSON text per line; a stored plan that cannot be read is
// kept aside before anything replaces it, and the lines read before the damage are shown.

#include "core/observable.h"
#include "core/persisted_json_list.h"
#include "models/safety_plan_item.h"

#include <QCoroTask>
#include <QList>
#include <QVariantList>
#include <QtQmlIntegration>

#include <optional>

namespace vovedi {

class PreferenceStore;

class SafetyPlanService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(bool isEmpty READ isEmpty NOTIFY changed)
    Q_PROPERTY(QString crisisLineName READ crisisLineName NOTIFY changed)
    Q_PROPERTY(QString crisisLinePhone READ crisisLinePhone NOTIFY changed)
    Q_PROPERTY(QString emergencyNumber READ emergencyNumber NOTIFY changed)
    // Every line in the order written, one map each: "index" (for updateItem and removeItem),
    // "section", "text", "phone".
    Q_PROPERTY(QVariantList lines READ lines NOTIFY changed)
public:
    static constexpr auto kStoreKey = "safety_plan";

    // Loads at once.
    explicit SafetyPlanService(PreferenceStore &store, QObject *parent = nullptr);

    [[nodiscard]] const QList<SafetyPlanItem> &items() const { return m_items.items(); }
    [[nodiscard]] bool isEmpty() const { return m_items.isEmpty(); }
    [[nodiscard]] QString crisisLineName() const;
    [[nodiscard]] QString crisisLinePhone() const;
    [[nodiscard]] QString emergencyNumber() const;
    [[nodiscard]] QVariantList lines() const;

    // Why `phone` cannot be a phone number, or empty when it can (empty is fine).
    [[nodiscard]] static QString phoneProblem(const QString &phone);

    // Each trims what it is given, saves, and resumes once the plan is in the file: nullopt,
    // or why not (nothing is changed when the input is refused).
    // Adds a line at the end of its part; a line with neither text nor number is refused.
    QCoro::Task<std::optional<QString>> addItem(QString section, QString text, QString phone = {});
    QCoro::Task<std::optional<QString>> updateItem(qsizetype index, QString text, QString phone = {});
    QCoro::Task<std::optional<QString>> removeItem(qsizetype index);
    // The crisis line and the emergency number have one line at most: this replaces it, and
    // a blank name and number remove it.
    QCoro::Task<std::optional<QString>> setSingle(QString section, QString text, QString phone);

private:
    [[nodiscard]] const SafetyPlanItem *single(const char *section) const;
    QCoro::Task<std::optional<QString>> _save();
    static QCoro::Task<std::optional<QString>> refused(QString why);

    PreferenceStore &m_store;
    PersistedJsonList<SafetyPlanItem> m_items;
};

} // namespace vovedi

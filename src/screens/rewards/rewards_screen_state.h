#pragma once

// The rewards screen's view of the reward service: the summary figures, the achievement
// cards (earned, then still open), the shop with what is owned, and the statistics. Every
// figure is read again whenever the service changes, so an unlock shows at once.

#include "screens/screen_state.h"
#include "services/rewards/reward_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QVariantList>
#include <QtQmlIntegration>

namespace vovedi {

class RewardsScreenState : public vovedi::ScreenState {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(vovedi::RewardService *rewards READ rewards WRITE setRewards NOTIFY servicesChanged)
    Q_PROPERTY(int totalPoints READ totalPoints NOTIFY viewChanged)
    Q_PROPERTY(int coins READ coins NOTIFY viewChanged)
    Q_PROPERTY(int currentStreak READ currentStreak NOTIFY viewChanged)
    // Cards, each a map: id, title, description, icon, points, isUnlocked, progressText
    // ("7 / 10") and progressValue (0 to 1).
    Q_PROPERTY(QVariantList unlockedRewards READ unlockedRewards NOTIFY viewChanged)
    Q_PROPERTY(QVariantList lockedRewards READ lockedRewards NOTIFY viewChanged)
    // The first five still open, as cards.
    Q_PROPERTY(QVariantList nextAchievements READ nextAchievements NOTIFY viewChanged)
    // Each a map: name, description, price, owned.
    Q_PROPERTY(QVariantList shopItems READ shopItems NOTIFY viewChanged)
    Q_PROPERTY(int meditations READ meditations NOTIFY viewChanged)
    Q_PROPERTY(int journalEntries READ journalEntries NOTIFY viewChanged)
    Q_PROPERTY(int moodEntries READ moodEntries NOTIFY viewChanged)
public:
    explicit RewardsScreenState(QObject *parent = nullptr);

    [[nodiscard]] RewardService *rewards() const { return m_rewards; }
    void setRewards(RewardService *rewards);

    [[nodiscard]] int totalPoints() const { return m_rewards ? m_rewards->totalPoints() : 0; }
    [[nodiscard]] int coins() const { return m_rewards ? m_rewards->coins() : 0; }
    [[nodiscard]] int currentStreak() const { return m_rewards ? m_rewards->currentStreak() : 0; }
    [[nodiscard]] QVariantList unlockedRewards() const;
    [[nodiscard]] QVariantList lockedRewards() const;
    [[nodiscard]] QVariantList nextAchievements() const;
    [[nodiscard]] QVariantList shopItems() const;
    [[nodiscard]] int meditations() const;
    [[nodiscard]] int journalEntries() const;
    [[nodiscard]] int moodEntries() const;

    // The shop's Buy: "<item> purchased!" once it is saved, "Not enough coins" on red when
    // the coins fall short.
    Q_INVOKABLE void buy(const QString &itemName);

Q_SIGNALS:
    void servicesChanged();

private:
    [[nodiscard]] QVariantMap card(const Reward &reward) const;
    [[nodiscard]] QVariantList cards(const QList<Reward> &rewards, qsizetype limit = -1) const;
    QCoro::Task<void> _buy(QString itemName);

    QPointer<RewardService> m_rewards;
};

} // namespace vovedi

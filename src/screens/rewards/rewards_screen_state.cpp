/*
 * Turns the reward service's data into maps and lists for QML. Nothing is cached: each getter
 * reads the service anew, so the base's viewChanged after a service change makes every property
 * read again. Achievements become cards with a progress fraction. The shop lists RewardService's
 * items with their ownership. buy awaits a purchase and reports it.
 */
#include "screens/rewards/rewards_screen_state.h"

#include <algorithm>

namespace vovedi {

using namespace Qt::StringLiterals;

RewardsScreenState::RewardsScreenState(QObject *parent) : ScreenState(parent)
{
}

void RewardsScreenState::setRewards(RewardService *rewards)
{
    if (bindService(m_rewards, rewards))
        Q_EMIT servicesChanged();
}

QVariantMap RewardsScreenState::card(const Reward &reward) const
{
    const int progress = m_rewards ? m_rewards->getProgressForReward(reward) : 0;
    // Progress is divided by the requirement and clamped to 0 to 1, so 7 of 10 gives 0.7 and 12 of
    // 10 gives 1. A requirement of 0 or below counts as complete once any progress exists.
    const double value = reward.requirement > 0
            ? std::clamp(static_cast<double>(progress) / reward.requirement, 0.0, 1.0)
            : (progress > 0 ? 1.0 : 0.0);
    return {{u"id"_s, reward.id}, {u"title"_s, reward.title}, {u"description"_s, reward.description},
            {u"icon"_s, reward.icon}, {u"points"_s, reward.points}, {u"isUnlocked"_s, reward.isUnlocked},
            {u"progressText"_s, QString(QString::number(progress) + u" / "_s + QString::number(reward.requirement))},
            {u"progressValue"_s, value}};
}

QVariantList RewardsScreenState::cards(const QList<Reward> &rewards, qsizetype limit) const
{
    QVariantList list;
    for (const Reward &reward : rewards) {
        // A negative limit means no limit; nextAchievements passes 5 to keep the first five in the
        // service's order.
        if (limit >= 0 && list.size() >= limit)
            break;
        list.push_back(card(reward));
    }
    return list;
}

QVariantList RewardsScreenState::unlockedRewards() const
{
    return m_rewards ? cards(m_rewards->getUnlockedRewards()) : QVariantList();
}

QVariantList RewardsScreenState::lockedRewards() const
{
    return m_rewards ? cards(m_rewards->getLockedRewards()) : QVariantList();
}

QVariantList RewardsScreenState::nextAchievements() const
{
    return m_rewards ? cards(m_rewards->getLockedRewards(), 5) : QVariantList();
}

QVariantList RewardsScreenState::shopItems() const
{
    QVariantList items;
    // The items come from the static list even without a service, in which case owned is false.
    for (const RewardService::ShopItem &item : RewardService::shopItems())
        items.push_back(QVariantMap {{u"name"_s, item.name}, {u"description"_s, item.description},
                {u"price"_s, item.price}, {u"owned"_s, m_rewards && m_rewards->owns(item.name)}});
    return items;
}

int RewardsScreenState::meditations() const
{
    // Counts are looked up by category key; without a service each is 0.
    return m_rewards ? m_rewards->countOf(u"meditation"_s) : 0;
}

int RewardsScreenState::journalEntries() const
{
    return m_rewards ? m_rewards->countOf(u"journal"_s) : 0;
}

int RewardsScreenState::moodEntries() const
{
    return m_rewards ? m_rewards->countOf(u"mood"_s) : 0;
}

void RewardsScreenState::buy(const QString &itemName)
{
    // The task is not awaited; it reports its outcome through showMessage.
    _buy(itemName);
}

QCoro::Task<void> RewardsScreenState::_buy(QString itemName)
{
    if (!m_rewards)
        co_return;
    // The purchase may outlast this object, so self is checked before messages are shown.
    QPointer<RewardsScreenState> self(this);
    const RewardService::Purchase outcome = co_await m_rewards->purchaseItem(itemName);
    if (!self)
        co_return;
    switch (outcome) {
    case RewardService::Purchase::purchased:
        showMessage(itemName + u" purchased!"_s);
        break;
    case RewardService::Purchase::notEnoughCoins:
        showMessage(u"Not enough coins"_s, MessageKind::Error);
        break;
    case RewardService::Purchase::alreadyOwned:
        showMessage(itemName + u" is already yours"_s);
        break;
    case RewardService::Purchase::notSaved:
        showMessage(u"Could not save the purchase"_s, MessageKind::Error);
        break;
    // An unknown item is reported with no message.
    case RewardService::Purchase::unknownItem:
        break;
    }
}

} // namespace vovedi

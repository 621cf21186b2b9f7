#pragma once

// LearningAiService: the offline companion's memory of the user. It records every exchange of
// the reply engine, counts the topics the user brings up and the kinds of message they send,
// keeps a small profile, and stores all of it under four keys of the preference store. When
// the engine has a bank of candidate replies, this service picks the one to send.
//
// Only LocalAiService calls it. Recording an exchange costs the same with ten or a hundred
// thousand stored exchanges: the averages are running sums and the history is saved as shared
// pieces of its JSON text (see ExchangeHistory); the store writes them on its own thread.

#include "core/observable.h"
#include "core/save_tracker.h"
#include "services/companion/exchange_history.h"
#include "services/companion/learning_data.h"

#include <QCoroTask>
#include <QFuture>
#include <QString>
#include <QStringList>

#include <nlohmann/json.hpp>

#include <optional>
#include <utility>
#include <vector>

namespace vovedi {

class Clock;
class PreferenceStore;

class LearningAiService : public Observable {
    Q_OBJECT
public:
    using TopicCounts = learning_data::TopicCounts;
    using ResponsePatterns = learning_data::ResponsePatterns;

    LearningAiService(PreferenceStore &store, Clock &clock, QObject *parent = nullptr);
    ~LearningAiService() override;

    // Loads the learned data once; true once loaded (a damaged key is logged and skipped),
    // false only if loading failed as a whole. Overlapping calls share one load.
    QCoro::Task<bool> initialize();
    // Records one exchange, updates the profile and hands all four values to the store. The
    // store writes them on its own thread; a failed write is logged when it is known.
    QCoro::Task<void> learnFromConversation(QString message, QString reply);
    // What the user said of one reply: the exchange of `message` answered by `reply` recorded
    // no later than `shownAt` (the newest such). nullopt while nothing is loaded or when no
    // exchange matches (a reply the offline engine did not give); else its "user_feedback",
    // itself nullopt while the user has said nothing.
    [[nodiscard]] std::optional<std::optional<QString>> userFeedbackOf(
            const QString &message, const QString &reply, LocalDateTime shownAt) const;
    // Writes "good" or "bad" (or null for nullopt) as that exchange's "user_feedback", saves
    // and notifies; false, changing nothing, when userFeedbackOf() finds no exchange. Only
    // the five newest exchanges weigh in the choice of a reply.
    bool setUserFeedback(const QString &message, const QString &reply, LocalDateTime shownAt,
            const std::optional<QString> &feedback);

    // One of `replies` (which must not be empty), possibly restyled. Never waits.
    [[nodiscard]] QString getPersonalizedResponse(const QString &message, const QStringList &replies) const;

    [[nodiscard]] bool isInitialized() const { return m_initialized; }
    [[nodiscard]] const nlohmann::ordered_json &userProfile() const { return m_userProfile; }
    [[nodiscard]] const ExchangeHistory &history() const { return m_history; }
    [[nodiscard]] const TopicCounts &topicCounts() const { return m_topicCounts; }
    [[nodiscard]] const ResponsePatterns &responsePatterns() const { return m_responsePatterns; }

    // The rules that depend on nothing but their arguments; public so tests can pin them.
    [[nodiscard]] static QString _categorizeMessage(const QString &message);
    [[nodiscard]] static QStringList _extractTopics(const QString &lowerCaseText);
    [[nodiscard]] static bool _responsesSimilar(const QString &a, const QString &b);
    [[nodiscard]] static QString _getDetailedResponse(const QStringList &replies);
    [[nodiscard]] static QString _getConciseResponse(const QStringList &replies);
    [[nodiscard]] static QString _applyPreferredStyle(const QString &reply, const QString &style);

private:
    QCoro::Task<void> _loadUserData();
    [[nodiscard]] learning_data::StoredTexts _readStoredTexts() const;
    void _takeLoadedData(learning_data::Decoded decoded);
    void _saveUserData();
    void _analyzeUserMessage(const QString &message);
    void _updateUserProfile();
    [[nodiscard]] QString _getWeightedResponse(const QStringList &replies) const;
    [[nodiscard]] QString _getPreferredCommunicationStyle() const;
    [[nodiscard]] QStringList _getFavoriteTopics() const;
    [[nodiscard]] double _getAverageResponseLength() const;
    [[nodiscard]] double _getAverageMessageLength() const;
    // The clock's millisecond modulo `count`: the choice while nothing decides otherwise.
    [[nodiscard]] qsizetype _clockChoice(qsizetype count) const;

    PreferenceStore &m_store;
    Clock &m_clock;
    bool m_initialized = false;
    // Finishes when the load in progress ends; callers that arrive meanwhile wait for it.
    std::optional<QFuture<void>> m_initializing;

    nlohmann::ordered_json m_userProfile = nlohmann::ordered_json::object();
    ExchangeHistory m_history;
    TopicCounts m_topicCounts;
    ResponsePatterns m_responsePatterns;

    // Keys whose stored value could not be loaded (or was not reached after such a key): each
    // is copied to the store's quarantine right before the first save overwrites it.
    QList<std::pair<QString, QString>> m_keysToSetAside;
    SaveTracker m_saves;
};

} // namespace vovedi

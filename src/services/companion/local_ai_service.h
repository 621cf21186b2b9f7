#pragma once

// LocalAiService: the companion's own, offline mind. Given one user message (and, in a call,
// what the conversation has covered so far) it decides by keyword tests what kind of message
// it is - a crisis, a mental-health concern, a greeting, a question about the companion, a
// general topic - picks the reply from that kind's bank (reply_banks.h), lets the learning
// service choose and style it, may recall earlier topics and ask a follow-up question, and
// hands the exchange to the learning service.
//
// The keyword tests are plain substring tests on the lower-case, trimmed message ("hi" also
// matches inside "this"); the crisis test adds the reviewed phrase list of crisis_language.h.
//
// One instance per process, owned by AppServices next to its LearningAiService. Every choice
// that depends on time reads the injected clock; follow-up questions are drawn from the
// injected random source.

#include "services/companion/offline_reply_engine.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QStringList>

namespace vovedi {

class Clock;
class LearningAiService;
class RandomSource;

class LocalAiService : public QObject, public OfflineReplyEngine {
    Q_OBJECT
public:
    LocalAiService(
            LearningAiService &learning, Clock &clock, RandomSource &random, QObject *parent = nullptr);

    // Initialises the learning service once; always true.
    QCoro::Task<bool> initialize();
    // The reply to `message`. The topics are matched as whole elements and quoted. The
    // exchange is recorded before the task completes.
    QCoro::Task<QString> getResponse(QString message, ReplyContext context = {}) override;
    [[nodiscard]] QStringList getTopicSuggestions() const override;
    // One of the encouragements, chosen by the learning service; nothing is recorded.
    QString getRandomEncouragement() override;

    [[nodiscard]] bool isInitialized() const { return m_initialized; }

private:
    enum class FollowUpKey { anxiety, depression, stress, sleep, general };

    [[nodiscard]] QString _getIntelligentResponse(const QString &message, const ReplyContext &context);
    [[nodiscard]] static bool _isCrisisMessage(const QString &text);
    [[nodiscard]] static bool _isMentalHealthMessage(const QString &text);
    [[nodiscard]] static bool _isGreeting(const QString &text);
    [[nodiscard]] static bool _isAiQuestion(const QString &text);
    [[nodiscard]] QString _getMentalHealthResponse(const QString &text, const ReplyContext &context);
    [[nodiscard]] QString _generateFollowUpQuestion(FollowUpKey key, const ReplyContext &context);
    [[nodiscard]] QString _getGeneralIntelligentResponse(const QString &text) const;

    LearningAiService &m_learning;
    Clock &m_clock;
    RandomSource &m_random;
    bool m_initialized = false;
};

} // namespace vovedi

/*
 * Learns from each chat exchange and uses what it learned to pick among candidate replies.
 * initialize() loads four stored items once: it reads them on the store's thread, decodes them on
 * a pool thread, and queues any unreadable keys for quarantine, while concurrent callers wait on
 * the same future. learnFromConversation() appends a record to the ExchangeHistory and updates
 * topic counts, response categories and the profile. It then starts a save of all four items
 * without awaiting it. getPersonalizedResponse() applies topic, category and average-length rules
 * in a fixed order and falls back to choices driven by the clock's millisecond.
 */
#include "services/companion/learning_ai_service.h"

#include "core/alive_guard.h"
#include "core/clock.h"
#include "core/log_safe_error.h"
#include "core/logging.h"
#include "core/preference_store.h"

#include <QCoroFuture>
#include <QLoggingCategory>
#include <QPointer>
#include <QPromise>
#include <QSet>

#include <algorithm>
#include <vector>

namespace vovedi {
namespace {

using Json = nlohmann::ordered_json;
using learning_data::Item;

std::string utf8(const QString &text)
{
    return text.toStdString();
}

// Wraps one encoded string as the single piece that setText() takes.
TextPieces piecesOf(std::string text)
{
    TextPieces pieces;
    pieces.pieces.push_back(std::make_shared<const std::string>(std::move(text)));
    return pieces;
}

// A plain substring test, so "hi" also matches inside "this" or "which".
bool containsAny(const QString &text, std::initializer_list<const char16_t *> words)
{
    return std::any_of(words.begin(), words.end(),
            [&](const char16_t *word) { return text.contains(QStringView(word)); });
}

} // namespace

// The store and the clock are held by reference and must outlive the service.
LearningAiService::LearningAiService(PreferenceStore &store, Clock &clock, QObject *parent)
    : Observable(parent), m_store(store), m_clock(clock)
{
}

LearningAiService::~LearningAiService() = default;

QCoro::Task<bool> LearningAiService::initialize()
{
    if (m_initialized)
        co_return true;
    // Each test of alive after a co_await decides whether members may still be touched.
    const AliveGuard alive(this);
    // A second caller during loading awaits the first caller's future. The future is copied first
    // because the first caller may reset m_initializing while this one waits.
    if (m_initializing) {
        const QFuture<void> pending = *m_initializing;
        co_await pending;
        co_return alive && m_initialized;
    }

    // The promise lives in this coroutine's frame and is finished on every path below, so waiters
    // resume whether or not the load succeeded.
    QPromise<void> done;
    done.start();
    m_initializing = done.future();
    bool loaded = false;
    // _loadUserData() logs its own std::exception failures instead of rethrowing them, so this
    // handler sees only what escapes that function's own catch.
    try {
        co_await _loadUserData();
        loaded = true;
    } catch (const std::exception &error) {
        qCWarning(lcLearning).noquote() << QStringLiteral("❌ Failed to initialize Learning AI Service: ")
                        + logSafeError(error);
    }
    // A failed load leaves m_initialized false, so the next call tries again.
    if (alive) {
        m_initializing.reset();
        if (loaded) {
            m_initialized = true;
            qCInfo(lcLearning).noquote() << QStringLiteral("🧠 Learning AI Service initialized");
            notifyListeners();
        }
    }
    done.finish();
    co_return loaded && static_cast<bool>(alive);
}

QCoro::Task<void> LearningAiService::_loadUserData()
{
    const AliveGuard alive(this);
    try {
        // The store is read here, on its own thread; only the decoding, which takes a while for
        // a long history, runs on a pool thread.
        const QFuture<learning_data::Decoded> decoding
                = learning_data::decodeInBackground(_readStoredTexts());
        learning_data::Decoded decoded = co_await decoding;
        // The service may have been destroyed while decoding ran; the decoded data is then
        // dropped.
        if (!alive)
            co_return;
        _takeLoadedData(std::move(decoded));
    } catch (const std::exception &error) {
        qCWarning(lcLearning).noquote()
                << QStringLiteral("❌ Failed to load learning data: ") + QString::fromUtf8(error.what());
    }
}

learning_data::StoredTexts LearningAiService::_readStoredTexts() const
{
    learning_data::StoredTexts stored;
    // Items are read in index order, and the first one that throws stops the loop. Later items
    // stay unread, and the decoder learns which index failed.
    for (int index = 0; index < learning_data::kItemCount; ++index) {
        try {
            stored.texts[static_cast<size_t>(index)] = m_store.getString(learning_data::keyOf(index));
        } catch (const std::exception &error) {
            stored.unreadableItem = index;
            stored.unreadableError
                    = learning_data::keyOf(index) + QStringLiteral(": ") + QString::fromUtf8(error.what());
            break;
        }
    }
    return stored;
}

void LearningAiService::_takeLoadedData(learning_data::Decoded decoded)
{
    // Each decoded item replaces its member only when present; a missing one leaves the member as
    // it was.
    if (decoded.userProfile)
        m_userProfile = std::move(*decoded.userProfile);
    if (decoded.history)
        m_history = std::move(*decoded.history);
    if (decoded.topicCounts)
        m_topicCounts = std::move(*decoded.topicCounts);
    if (decoded.responsePatterns)
        m_responsePatterns = std::move(*decoded.responsePatterns);
    if (!decoded.failedItem)
        return;

    qCWarning(lcLearning).noquote() << QStringLiteral("❌ Failed to load learning data: ") + decoded.error;
    // The next save rewrites every key. The damaged value, and the values after it that were
    // not read, go to the store's quarantine first so that none of them is lost.
    const QString failedKey = learning_data::keyOf(*decoded.failedItem);
    // Example: if item 1 of 4 failed, keys 1, 2 and 3 are queued, each only when the store holds
    // it. The failed key gets the decode error, and the others name the failed key.
    for (int index = *decoded.failedItem; index < learning_data::kItemCount; ++index) {
        const QString key = learning_data::keyOf(index);
        if (!m_store.contains(key))
            continue;
        m_keysToSetAside.push_back({key,
                index == *decoded.failedItem
                        ? QStringLiteral("unreadable learning data: ") + decoded.error
                        : QStringLiteral("not loaded because %1 could not be read").arg(failedKey)});
    }
}

QCoro::Task<void> LearningAiService::learnFromConversation(QString message, QString reply)
{
    // message and reply are taken by value so they outlive the co_await. If initialization fails
    // but the service survives, the exchange is still recorded.
    if (!m_initialized) {
        const AliveGuard alive(this);
        co_await initialize();
        if (!alive)
            co_return;
    }
    // ordered_json keeps this key order in the stored text, which is the form locate() searches
    // for. The lengths count UTF-16 code units, so "héllo" counts 5.
    Json record = Json::object();
    record["timestamp"] = utf8(m_clock.now().toIsoString());
    record["user_message"] = utf8(message);
    record["ai_response"] = utf8(reply);
    record["user_feedback"] = nullptr;
    record["message_length"] = static_cast<qint64>(message.size());
    record["response_length"] = static_cast<qint64>(reply.size());
    // append() throws only on a missing integer length, and this record always has both.
    m_history.append(record);

    _analyzeUserMessage(message);
    _updateUserProfile();
    _saveUserData();
    notifyListeners();
}

std::optional<std::optional<QString>> LearningAiService::userFeedbackOf(
        const QString &message, const QString &reply, LocalDateTime shownAt) const
{
    if (!m_initialized)
        return std::nullopt;
    const auto found = m_history.findNewest(message, reply, shownAt);
    if (!found)
        return std::nullopt;
    return found->userFeedback;
}

bool LearningAiService::setUserFeedback(const QString &message, const QString &reply, LocalDateTime shownAt,
        const std::optional<QString> &feedback)
{
    // The store is written only when a record was actually changed.
    if (!m_initialized || !m_history.setUserFeedback(message, reply, shownAt, feedback))
        return false;
    _saveUserData();
    notifyListeners();
    return true;
}

void LearningAiService::_saveUserData()
{
    try {
        // Quarantine runs before the writes that overwrite those keys. The list is cleared only
        // after every quarantine succeeds, so a throw keeps it for the next save.
        for (const auto &[key, reason] : std::as_const(m_keysToSetAside))
            m_store.quarantine(key, reason);
        m_keysToSetAside.clear();

        // One write per stored item; the history hands over its shared chunks instead of one
        // joined string.
        std::vector<PendingWrite> writes;
        writes.reserve(learning_data::kItemCount);
        writes.push_back(m_store.setText(
                learning_data::keyOf(Item::userProfile), piecesOf(learning_data::encode(m_userProfile))));
        writes.push_back(
                m_store.setText(learning_data::keyOf(Item::conversationHistory), m_history.toText()));
        writes.push_back(m_store.setText(learning_data::keyOf(Item::topicPreferences),
                piecesOf(learning_data::encode(m_topicCounts))));
        writes.push_back(m_store.setText(learning_data::keyOf(Item::responsePatterns),
                piecesOf(learning_data::encode(m_responsePatterns))));
        // Started, not awaited; the first write that fails is logged.
        m_saves.track(std::move(writes), lcLearning, QStringLiteral("❌ Failed to save learning data: "));
    } catch (const std::exception &error) {
        qCWarning(lcLearning).noquote()
                << QStringLiteral("❌ Failed to save learning data: ") + QString::fromUtf8(error.what());
    }
}

void LearningAiService::_analyzeUserMessage(const QString &message)
{
    // Each table row adds a topic at most once per message, however often its words repeat.
    for (const QString &topic : _extractTopics(message.toLower())) {
        auto it = std::find_if(m_topicCounts.begin(), m_topicCounts.end(),
                [&](const learning_data::TopicCount &entry) { return entry.topic == topic; });
        if (it == m_topicCounts.end())
            m_topicCounts.push_back({topic, 1});
        else
            ++it->count;
    }
    const QString category = _categorizeMessage(message);
    const bool known = std::any_of(m_responsePatterns.begin(), m_responsePatterns.end(),
            [&](const learning_data::ResponsePattern &pattern) { return pattern.category == category; });
    // A newly seen category is registered with an empty text list.
    if (!known)
        m_responsePatterns.push_back({category, {}});
}

void LearningAiService::_updateUserProfile()
{
    // With no exchanges, the profile is left as loaded.
    if (m_history.isEmpty())
        return;
    Json favorites = Json::array();
    for (const QString &topic : _getFavoriteTopics())
        favorites.push_back(utf8(topic));
    // The profile is rebuilt from scratch, so any loaded key not set here is dropped by the first
    // update.
    Json profile = Json::object();
    profile["total_conversations"] = m_history.size();
    profile["average_message_length"] = _getAverageMessageLength();
    profile["average_response_length"] = _getAverageResponseLength();
    profile["favorite_topics"] = std::move(favorites);
    profile["preferred_communication_style"] = utf8(_getPreferredCommunicationStyle());
    profile["last_active"] = utf8(m_clock.now().toIsoString());
    m_userProfile = std::move(profile);
}

QString LearningAiService::getPersonalizedResponse(const QString &message, const QStringList &replies) const
{
    if (replies.isEmpty())
        return {};
    // Without history, the clock's millisecond modulo the reply count picks; for example, 437 ms
    // with 3 replies picks index 2.
    if (!m_initialized || m_history.isEmpty())
        return replies.at(_clockChoice(replies.size()));

    const QString lowerCase = message.toLower();
    // The message is matched against the topic name, not its keywords, so "relationships" needs
    // that exact word. A topic counted more than three times selects the longest reply.
    for (const learning_data::TopicCount &entry : m_topicCounts)
        if (lowerCase.contains(entry.topic) && entry.count > 3)
            return _getDetailedResponse(replies);

    const QString category = _categorizeMessage(message);
    // A known category with stored texts styles the first reply, using its last text as the style
    // name.
    for (const learning_data::ResponsePattern &pattern : m_responsePatterns)
        if (pattern.category == category && !pattern.texts.isEmpty())
            return _applyPreferredStyle(replies.first(), pattern.texts.last());

    // Example: an average of 150 falls between 100 and 200 and uses the weighted choice.
    const double averageResponseLength = _getAverageResponseLength();
    if (averageResponseLength > 200)
        return _getDetailedResponse(replies);
    if (averageResponseLength >= 100)
        return _getWeightedResponse(replies);
    return _getConciseResponse(replies);
}

QString LearningAiService::_categorizeMessage(const QString &message)
{
    const QString text = message.toLower();
    if (containsAny(text, {u"hello", u"hi"}))
        return QStringLiteral("greeting");
    if (containsAny(text, {u"how are you"}))
        return QStringLiteral("check_in");
    if (containsAny(text, {u"help", u"support"}))
        return QStringLiteral("help_request");
    if (containsAny(text, {u"thank"}))
        return QStringLiteral("gratitude");
    if (containsAny(text, {u"?", u"what", u"how"}))
        return QStringLiteral("question");
    if (containsAny(text, {u"sad", u"upset", u"angry"}))
        return QStringLiteral("emotional_expression");
    return QStringLiteral("general");
}

QStringList LearningAiService::_extractTopics(const QString &lowerCaseText)
{
    struct TopicWords {
        QStringList keywords;
        QString topic;
    };
    // Built once on the first call; topics come out in table order. Keywords match as substrings,
    // so "sleepy" counts toward sleep.
    static const std::vector<TopicWords> table = {
            {{QStringLiteral("anxiety"), QStringLiteral("anxious")}, QStringLiteral("anxiety")},
            {{QStringLiteral("depression"), QStringLiteral("depressed")}, QStringLiteral("depression")},
            {{QStringLiteral("stress"), QStringLiteral("stressed")}, QStringLiteral("stress")},
            {{QStringLiteral("sleep"), QStringLiteral("insomnia")}, QStringLiteral("sleep")},
            {{QStringLiteral("relationship"), QStringLiteral("friend")}, QStringLiteral("relationships")},
            {{QStringLiteral("work"), QStringLiteral("job")}, QStringLiteral("work")},
            {{QStringLiteral("family")}, QStringLiteral("family")},
            {{QStringLiteral("meditation"), QStringLiteral("mindfulness")}, QStringLiteral("mindfulness")},
            {{QStringLiteral("weather")}, QStringLiteral("weather")},
            {{QStringLiteral("food"), QStringLiteral("eat")}, QStringLiteral("food")},
            {{QStringLiteral("exercise"), QStringLiteral("workout")}, QStringLiteral("exercise")},
            {{QStringLiteral("travel"), QStringLiteral("vacation")}, QStringLiteral("travel")},
    };
    QStringList topics;
    for (const TopicWords &row : table)
        if (std::any_of(row.keywords.cbegin(), row.keywords.cend(),
                    [&](const QString &keyword) { return lowerCaseText.contains(keyword); }))
            topics.push_back(row.topic);
    return topics;
}

QString LearningAiService::_getWeightedResponse(const QStringList &replies) const
{
    // Every reply starts at weight 1, so the total is at least the reply count and the modulo
    // below never divides by zero for a non-empty list.
    std::vector<qint64> weights(static_cast<size_t>(replies.size()), 1);
    for (const ExchangeHistory::RecentExchange &recent : m_history.recent()) {
        // Only recent exchanges whose feedback contains "good", in any case, count. Each reply
        // similar to such an exchange's response gains 2.
        if (!recent.userFeedback || !recent.userFeedback->toLower().contains(QLatin1String("good")))
            continue;
        for (qsizetype j = 0; j < replies.size(); ++j)
            if (_responsesSimilar(recent.aiResponse, replies.at(j)))
                weights[static_cast<size_t>(j)] += 2;
    }
    qint64 total = 0;
    for (const qint64 weight : weights)
        total += weight;
    // Cumulative walk: with weights {1, 3, 1} the total is 5, and at 123 ms remaining starts at 3.
    // It drops to 2 after index 0 and to -1 at index 1, which is chosen.
    qint64 remaining = m_clock.now().millisecond() % total;
    for (qsizetype j = 0; j < replies.size(); ++j) {
        remaining -= weights[static_cast<size_t>(j)];
        if (remaining < 0)
            return replies.at(j);
    }
    return replies.last();
}

bool LearningAiService::_responsesSimilar(const QString &a, const QString &b)
{
    // Replies whose lengths differ by more than 100 UTF-16 units are never similar.
    if (std::abs(a.size() - b.size()) > 100)
        return false;
    // Splitting is on single spaces only, so punctuation stays attached and "day." differs from
    // "day".
    const QStringList wordsOfA = a.toLower().split(QLatin1Char(' '));
    const QStringList wordsOfB = b.toLower().split(QLatin1Char(' '));
    const QSet<QString> inB(wordsOfB.cbegin(), wordsOfB.cend());
    int shared = 0;
    // Each word of a longer than three characters that also appears in b counts, repeats in a
    // included. Three such hits make the pair similar.
    for (const QString &word : wordsOfA)
        if (word.size() > 3 && inB.contains(word))
            ++shared;
    return shared >= 3;
}

QString LearningAiService::_getDetailedResponse(const QStringList &replies)
{
    // Left to right; an equally long later reply replaces the earlier one.
    QString chosen = replies.first();
    for (const QString &reply : replies)
        if (reply.size() >= chosen.size())
            chosen = reply;
    return chosen;
}

QString LearningAiService::_getConciseResponse(const QStringList &replies)
{
    // Ties go to the later reply, as in _getDetailedResponse(). first() needs a non-empty list,
    // which getPersonalizedResponse() ensures.
    QString chosen = replies.first();
    for (const QString &reply : replies)
        if (reply.size() <= chosen.size())
            chosen = reply;
    return chosen;
}

QString LearningAiService::_applyPreferredStyle(const QString &reply, const QString &style)
{
    if (style == QLatin1String("enthusiastic")) {
        QString styled = reply;
        styled.replace(QLatin1Char('.'), QLatin1Char('!'));
        styled.replace(QLatin1String("I "), QLatin1String("I really "));
        return styled;
    }
    if (style == QLatin1String("inquisitive"))
        return reply.contains(QLatin1Char('?')) ? reply
                                                : reply + QLatin1String(" How does that sound to you?");
    if (style == QLatin1String("detailed"))
        return reply + QLatin1String(" Would you like me to elaborate on any of that?");
    // Any other style, including "balanced" and "concise", leaves the reply unchanged.
    return reply;
}

QString LearningAiService::_getPreferredCommunicationStyle() const
{
    const double average = _getAverageResponseLength();
    // Uses the same thresholds as getPersonalizedResponse(): above 200 is detailed, 100 to 200
    // balanced, and below 100 concise.
    if (average > 200)
        return QStringLiteral("detailed");
    if (average >= 100)
        return QStringLiteral("balanced");
    return QStringLiteral("concise");
}

QStringList LearningAiService::_getFavoriteTopics() const
{
    TopicCounts sorted = m_topicCounts;
    // The stable sort by descending count keeps the recorded order among ties, and the first five
    // topics become favorites.
    std::stable_sort(sorted.begin(), sorted.end(),
            [](const learning_data::TopicCount &a, const learning_data::TopicCount &b) {
                return a.count > b.count;
            });
    QStringList favorites;
    for (const learning_data::TopicCount &entry : sorted) {
        if (favorites.size() == 5)
            break;
        favorites.push_back(entry.topic);
    }
    return favorites;
}

double LearningAiService::_getAverageResponseLength() const
{
    return m_history.averageResponseLength();
}

double LearningAiService::_getAverageMessageLength() const
{
    return m_history.averageMessageLength();
}

qsizetype LearningAiService::_clockChoice(qsizetype count) const
{
    // count must be positive; getPersonalizedResponse() calls this only with a non-empty list.
    return m_clock.now().millisecond() % count;
}

} // namespace vovedi

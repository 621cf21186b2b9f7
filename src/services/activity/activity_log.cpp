/*
 * Keeps an append-only activity log in numbered preference keys. Opening orders the stored
 * segments by index and takes the newest as the one to append to. takeStoredSegments() hands them
 * to summarize(), which counts and checks them on any thread, and its damaged segments come back
 * through setAsideUnreadable(). Each append rewrites the whole newest segment, and SaveTracker
 * collects those writes for settled().
 */
#include "services/activity/activity_log.h"

#include "core/logging.h"

#include <algorithm>
#include <map>

namespace vovedi {
namespace {

// The local calendar day of a stored timestamp: its text starts with the wall-clock date.
QDate dayOf(const std::string &isoTimestamp)
{
    // Shorter text has no date prefix; the invalid QDate makes summarize() count the record as
    // unreadable.
    if (isoTimestamp.size() < 10)
        return {};
    return QDate::fromString(QString::fromLatin1(isoTimestamp.data(), 10), Qt::ISODate);
}

} // namespace

ActivityLog::ActivityLog(PreferenceStore &store) : m_store(store)
{
    const QString prefix = QString::fromLatin1(kKeyPrefix);
    // A map ordered by index, so "activity_log_10" comes after "activity_log_2" whatever order the
    // store lists its keys in; gaps in the numbering are kept.
    std::map<int, QStringList> segments;
    for (const QString &key : store.keys()) {
        if (!key.startsWith(prefix))
            continue;
        bool isNumber = false;
        const int index = QStringView(key).mid(prefix.size()).toInt(&isNumber);
        // Rejects suffixes that parse but are not canonical, such as "activity_log_01", which
        // differs from segmentKey(1), so one index never maps to two keys.
        if (!isNumber || index < 0 || key != segmentKey(index))
            continue;
        if (store.typeOf(key) != PreferenceType::StringList) {
            qCWarning(lcActivity).noquote() << QStringLiteral("Error loading activity log: ") + key
                            + QStringLiteral(" does not hold a list; it was kept aside");
            store.quarantine(key, QStringLiteral("not a list of activities"));
            store.remove(key);
            continue;
        }
        segments.emplace(index, store.getStringList(key).value_or(QStringList()));
    }
    for (auto &[index, texts] : segments) {
        m_stored.push_back(texts);
        m_storedIndices.push_back(index);
    }
    if (!segments.empty()) {
        // The highest index is the newest segment. m_currentLoaded lets setAsideUnreadable() tell
        // the loaded records from those appended later.
        m_currentIndex = segments.rbegin()->first;
        m_current = segments.rbegin()->second;
        m_currentLoaded = m_current.size();
    }
}

QList<QStringList> ActivityLog::takeStoredSegments()
{
    // Only the texts are given away; m_storedIndices stays, so positions in a later
    // readableOfDamaged still map to keys.
    return std::exchange(m_stored, {});
}

QString ActivityLog::segmentKey(int index)
{
    return QString::fromLatin1(kKeyPrefix) + QString::number(index);
}

ActivityLog::Summary ActivityLog::summarize(const QList<QStringList> &segments, qsizetype newestCount)
{
    Summary summary;
    for (qsizetype position = 0; position < segments.size(); ++position) {
        const QStringList &texts = segments.at(position);
        QStringList readable;
        for (const QString &text : texts) {
            try {
                const auto map = nlohmann::ordered_json::parse(text.toStdString());
                const auto type = map.find("type");
                const auto stamp = map.find("timestamp");
                // A parse error throws, and find() on anything other than an object gives end();
                // both end in the catch below, so the record counts only as unreadable.
                if (!map.is_object() || type == map.end() || !type->is_string() || stamp == map.end()
                        || !stamp->is_string())
                    throw std::invalid_argument("activity without type or timestamp");
                const QDate day = dayOf(stamp->get_ref<const std::string &>());
                if (!day.isValid())
                    throw std::invalid_argument("activity with a malformed timestamp");
                ++summary.counts[QString::fromStdString(type->get<std::string>())];
                summary.activeDays.insert(day);
                readable.push_back(text);
            } catch (const std::exception &) {
                ++summary.unreadable;
            }
        }
        // Only segments that lost a record are listed, each by its position in segments.
        if (readable.size() != texts.size())
            summary.readableOfDamaged.push_back({position, std::move(readable)});
    }
    // The newest whole records, walking back from the end of the newest segment.
    for (auto segment = segments.crbegin(); segment != segments.crend(); ++segment) {
        for (auto text = segment->crbegin(); text != segment->crend(); ++text) {
            if (summary.newest.size() >= newestCount)
                return summary;
            try {
                summary.newest.push_back(AppActivity::fromMap(nlohmann::ordered_json::parse(text->toStdString())));
            } catch (const std::exception &) {
                // Already counted as unreadable.
            }
        }
    }
    return summary;
}

void ActivityLog::setAsideUnreadable(const QList<std::pair<qsizetype, QStringList>> &readableOfDamaged)
{
    for (const auto &[position, readable] : readableOfDamaged) {
        // A position outside the opened segments gives -1 and is skipped.
        const int index = m_storedIndices.value(position, -1);
        if (index < 0)
            continue;
        const QString key = segmentKey(index);
        // The whole stored segment is quarantined before it is overwritten, so none of its records
        // is lost.
        m_store.quarantine(key, QStringLiteral("activities that could not be read"));
        QStringList texts = readable;
        // For the newest segment, records appended since opening follow the readable ones. With 5
        // loaded, 2 unreadable and 3 appended, it holds 3 + 3 texts, and m_currentLoaded becomes 3
        // for the cleaned segment.
        if (index == m_currentIndex) {
            texts += m_current.mid(m_currentLoaded);
            m_currentLoaded = readable.size();
            m_current = texts;
        }
        (void)m_saves.track(m_store.setStringList(key, texts), lcActivity, QStringLiteral("Error saving activity log: "));
    }
}

void ActivityLog::append(const AppActivity &activity)
{
    // With no segment yet, this gives index 0; a full segment of kSegmentSize records starts the
    // next index with an empty list.
    if (m_currentIndex < 0 || m_current.size() >= kSegmentSize) {
        ++m_currentIndex;
        m_current = QStringList();
        m_current.reserve(kSegmentSize);
    }
    // The record is stored as its JSON text, and the whole newest segment, at most kSegmentSize
    // texts, is written again under its key.
    m_current.push_back(QString::fromStdString(activity.toMap().dump()));
    (void)m_saves.track(m_store.setStringList(segmentKey(m_currentIndex), m_current), lcActivity,
            QStringLiteral("Error saving activity log: "));
}

} // namespace vovedi

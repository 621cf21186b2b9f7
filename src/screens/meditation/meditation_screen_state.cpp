/*
 * Adapts the meditation service for the screen. sections() groups the catalogue under the
 * service's categories, and each card carries its session's index into sessions() so start() can
 * find it again. The player getters turn position and duration into a progress fraction and
 * "mm:ss" text. Playback commands are forwarded to the service, and a start is also recorded with
 * the activity service when one is bound. The getters read the service on every call and return
 * empty or zero values while it is unbound.
 */
#include "screens/meditation/meditation_screen_state.h"

#include <algorithm>

namespace vovedi {
namespace {

using namespace std::chrono_literals;

} // namespace

MeditationScreenState::MeditationScreenState(QObject *parent) : ScreenState(parent)
{
}

void MeditationScreenState::setMeditation(MeditationService *meditation)
{
    if (bindService(m_meditation, meditation))
        Q_EMIT servicesChanged();
}

void MeditationScreenState::setActivity(ActivityService *activity)
{
    if (m_activity == activity)
        return;
    // Plain assignment: servicesChanged is emitted whenever a different pointer is set.
    m_activity = activity;
    Q_EMIT servicesChanged();
}

QVariantList MeditationScreenState::sections() const
{
    QVariantList sections;
    if (!m_meditation)
        return sections;
    const QList<MeditationSession> &all = m_meditation->sessions();
    // A category with no sessions still gets a section with an empty list. A session whose
    // category is not listed gets no card.
    for (const QString &category : m_meditation->getCategories()) {
        QVariantList cards;
        // The card index is the position in the full session list, not within its category,
        // because start() looks it up there.
        for (qsizetype i = 0; i < all.size(); ++i) {
            const MeditationSession &session = all.at(i);
            if (session.category != category)
                continue;
            cards.push_back(QVariantMap {
                    {QStringLiteral("index"), int(i)},
                    {QStringLiteral("title"), session.title},
                    {QStringLiteral("description"), session.description},
                    {QStringLiteral("minutesText"),
                            QString(QString::number(session.durationMinutes) + QStringLiteral(" minutes"))},
            });
        }
        sections.push_back(QVariantMap {{QStringLiteral("heading"), heading(category)},
                {QStringLiteral("sessions"), cards}});
    }
    return sections;
}

bool MeditationScreenState::hasCurrentSession() const
{
    return m_meditation && m_meditation->currentSession();
}

QString MeditationScreenState::currentTitle() const
{
    return hasCurrentSession() ? m_meditation->currentSession()->title : QString();
}

bool MeditationScreenState::isPlaying() const
{
    return m_meditation && m_meditation->isPlaying();
}

double MeditationScreenState::progress() const
{
    // Durations under 1 ms give 0, which keeps the division from dividing by zero. For example, a
    // position of 90 s in 600 s gives 0.15. The result is not clamped to 1.
    if (!m_meditation || m_meditation->totalDuration() < 1ms)
        return 0.0;
    return double(m_meditation->position().count()) / double(m_meditation->totalDuration().count());
}

QString MeditationScreenState::positionText() const
{
    return minutesAndSeconds(m_meditation ? m_meditation->position() : 0ms);
}

QString MeditationScreenState::totalText() const
{
    return minutesAndSeconds(m_meditation ? m_meditation->totalDuration() : 0ms);
}

QVariantList MeditationScreenState::history() const
{
    QVariantList rows;
    if (!m_meditation)
        return rows;
    for (const MeditationSession &run : m_meditation->history()) {
        rows.push_back(QVariantMap {
                {QStringLiteral("title"), run.title},
                {QStringLiteral("detail"),
                        QString(QString::number(run.durationMinutes) + QStringLiteral(" minutes • ") + run.category)},
                {QStringLiteral("date"), run.completedAt ? shortDate(*run.completedAt) : QString()},
        });
    }
    return rows;
}

void MeditationScreenState::start(int index)
{
    // Out-of-range indexes, including any index while there are no sessions, are ignored.
    if (!m_meditation || index < 0 || index >= m_meditation->sessions().size())
        return;
    // A copy is taken, so the title and minutes recorded afterwards do not depend on the list.
    const MeditationSession session = m_meditation->sessions().at(index);
    m_meditation->startSession(session);
    // Recorded when the session starts, not when it completes.
    if (m_activity)
        m_activity->recordMeditation(session.title, session.durationMinutes);
}

void MeditationScreenState::rewind()
{
    if (!m_meditation)
        return;
    // The position is cut to whole seconds. For example, 95.8 s becomes 95 s and rewinds to 65 s,
    // while 20 s gives -10 s and is clamped to 0.
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(m_meditation->position());
    const auto total = std::chrono::duration_cast<std::chrono::seconds>(m_meditation->totalDuration());
    // The upper bound is never negative, so the clamp range stays valid even for a negative total.
    m_meditation->seekTo(std::clamp(seconds - 30s, std::chrono::seconds(0), std::max(total, 0s)));
}

void MeditationScreenState::playOrPause()
{
    if (!m_meditation)
        return;
    if (m_meditation->isPlaying())
        m_meditation->pauseSession();
    else
        m_meditation->resumeSession();
}

void MeditationScreenState::stop()
{
    if (m_meditation)
        m_meditation->stopSession();
}

QString MeditationScreenState::heading(const QString &category)
{
    // An empty key is returned as it is.
    if (category.isEmpty())
        return category;
    return category.left(1).toUpper() + category.mid(1);
}

QString MeditationScreenState::minutesAndSeconds(std::chrono::milliseconds time)
{
    const qint64 totalSeconds = std::chrono::duration_cast<std::chrono::seconds>(time).count();
    // For example, 3725 s gives 62 % 60 = 2 minutes and 5 seconds, which is "02:05", with the hour
    // dropped.
    const qint64 minutes = (totalSeconds / 60) % 60;
    const qint64 seconds = totalSeconds % 60;
    return QStringLiteral("%1:%2")
            .arg(minutes, 2, 10, QLatin1Char('0'))
            .arg(seconds, 2, 10, QLatin1Char('0'));
}

QString MeditationScreenState::shortDate(LocalDateTime moment)
{
    const QDate date = moment.date();
    // No parts are zero-padded, so 7 March gives "3/7/" followed by the year.
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day()) + QLatin1Char('/')
            + QString::number(date.year());
}

} // namespace vovedi

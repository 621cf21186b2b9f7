/*
 * Wraps a media player and an audio output, both owned by this object, and turns the player's
 * notifications into AudioPlayer signals: end of media becomes finished, each playback state
 * becomes a "playing", "paused" or "stopped" text (playing also emits started), and any real error
 * becomes failed.
 */
#include "platform/media_audio_player.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QUrl>

namespace vovedi {

MediaAudioPlayer::MediaAudioPlayer(QObject *parent)
    : AudioPlayer(parent), m_player(new QMediaPlayer(this)), m_output(new QAudioOutput(this))
{
    m_player->setAudioOutput(m_output);
    connect(m_player, &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
        if (status == QMediaPlayer::EndOfMedia)
            Q_EMIT finished();
    });
    connect(m_player, &QMediaPlayer::playbackStateChanged, this, [this](QMediaPlayer::PlaybackState state) {
        switch (state) {
        case QMediaPlayer::PlayingState:
            Q_EMIT stateChanged(QStringLiteral("playing"));
            Q_EMIT started();
            break;
        case QMediaPlayer::PausedState:
            Q_EMIT stateChanged(QStringLiteral("paused"));
            break;
        case QMediaPlayer::StoppedState:
            Q_EMIT stateChanged(QStringLiteral("stopped"));
            break;
        }
    });
    // An empty error text is replaced so that failed always carries a message.
    connect(m_player, &QMediaPlayer::errorOccurred, this, [this](QMediaPlayer::Error error, const QString &text) {
        if (error != QMediaPlayer::NoError)
            Q_EMIT failed(text.isEmpty() ? QStringLiteral("The file cannot be played") : text);
    });
}

MediaAudioPlayer::~MediaAudioPlayer()
{
    // Disconnecting first keeps the stop below from emitting stateChanged on an object being
    // destroyed.
    m_player->disconnect(this);
    m_player->stop();
}

void MediaAudioPlayer::play(const QString &path)
{
    // The current file is stopped before the source is replaced.
    m_player->stop();
    m_player->setSource(QUrl::fromLocalFile(path));
    m_player->play();
}

void MediaAudioPlayer::pause()
{
    m_player->pause();
}

void MediaAudioPlayer::stop()
{
    m_player->stop();
}

} // namespace vovedi

#pragma once

// Plays local files through QtMultimedia on the default output.

#include "platform/audio_player.h"

class QAudioOutput;
class QMediaPlayer;

namespace vovedi {

class MediaAudioPlayer final : public AudioPlayer {
    Q_OBJECT
public:
    explicit MediaAudioPlayer(QObject *parent = nullptr);
    ~MediaAudioPlayer() override;

    void play(const QString &path) override;
    void pause() override;
    void stop() override;

private:
    QMediaPlayer *m_player;
    QAudioOutput *m_output;
};

} // namespace vovedi

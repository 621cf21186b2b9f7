#pragma once

// Plays a local audio file from its start; one file at a time.

#include <QObject>
#include <QString>

namespace vovedi {

class AudioPlayer : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Replaces whatever was playing.
    virtual void play(const QString &path) = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;

Q_SIGNALS:
    // Playback of the file has begun.
    void started();
    // The file played to its end.
    void finished();
    void failed(const QString &message);
    // The player's state in a word: "playing", "paused" or "stopped".
    void stateChanged(const QString &state);
};

} // namespace vovedi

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
    // The file played to its end.
    void finished();
    void failed(const QString &message);
};

} // namespace vovedi

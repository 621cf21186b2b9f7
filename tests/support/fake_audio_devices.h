#pragma once

// A recorder and a player that touch no sound device. The recorder writes a few bytes to the
// file it is given (so a test can see the file come and go) and reports the time that passed
// on the clock as the recording's length; the player remembers what it was asked to play and
// ends or fails when the test says so.

#include "core/clock.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"

#include <QFile>
#include <QStringList>

namespace vovedi::test {

class FakeAudioRecorder : public AudioRecorder {
    Q_OBJECT
public:
    explicit FakeAudioRecorder(Clock &clock) : m_clock(clock) { }

    QString failStart; // start() fails with this text when set
    QString failStop; // stop() fails with this text when set
    QString path; // the file of the current or last recording
    int starts = 0;

    [[nodiscard]] QString fileExtension() const override { return QStringLiteral("opus"); }
    bool start(const QString &target) override
    {
        ++starts;
        if (!failStart.isEmpty()) {
            m_error = failStart;
            return false;
        }
        QFile file(target);
        if (!file.open(QIODevice::WriteOnly)) {
            m_error = file.errorString();
            return false;
        }
        file.write("OggS");
        path = target;
        m_startedAt = m_clock.now();
        m_recording = true;
        return true;
    }
    std::optional<std::chrono::milliseconds> stop() override
    {
        m_recording = false;
        if (!failStop.isEmpty()) {
            m_error = failStop;
            return std::nullopt;
        }
        return std::chrono::duration_cast<std::chrono::milliseconds>(m_clock.now() - m_startedAt);
    }
    [[nodiscard]] bool isRecording() const override { return m_recording; }
    [[nodiscard]] QString errorString() const override { return m_error; }

    // The microphone goes away mid-recording.
    void breakOff(const QString &message)
    {
        m_recording = false;
        Q_EMIT failed(message);
    }

private:
    Clock &m_clock;
    LocalDateTime m_startedAt;
    bool m_recording = false;
    QString m_error;
};

class FakeAudioPlayer : public AudioPlayer {
    Q_OBJECT
public:
    QStringList played;
    int pauses = 0;
    int stops = 0;
    // Whether play() reports at once that playback began (a test may start it by hand).
    bool startsAtOnce = true;
    // The contents of each file when it was given to play().
    QList<QByteArray> playedBytes;

    void play(const QString &path) override
    {
        played.push_back(path);
        QFile file(path);
        playedBytes.push_back(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
        if (startsAtOnce)
            start();
    }
    void pause() override { ++pauses; }
    void stop() override { ++stops; }

    void start()
    {
        Q_EMIT stateChanged(QStringLiteral("playing"));
        Q_EMIT started();
    }

    void finish() { Q_EMIT finished(); }
    void fail(const QString &message) { Q_EMIT failed(message); }
};

} // namespace vovedi::test

#pragma once

// Records 16 kHz mono speech from an audio source (the default microphone, as the voice call
// hears it) into an Ogg/Opus file through libsndfile: about 220 KB a minute. The encoder
// runs on the calling thread as the samples arrive, a fraction of a millisecond per chunk.

#include "platform/audio_recorder.h"
#include "platform/audio_source.h"

#include <memory>

namespace vovedi {

class OpusFileRecorder final : public AudioRecorder {
    Q_OBJECT
public:
    // The default microphone when no factory is given.
    explicit OpusFileRecorder(AudioSourceFactory makeSource = {}, QObject *parent = nullptr);
    ~OpusFileRecorder() override;

    [[nodiscard]] QString fileExtension() const override { return QStringLiteral("opus"); }
    bool start(const QString &path) override;
    std::optional<std::chrono::milliseconds> stop() override;
    [[nodiscard]] bool isRecording() const override { return m_source != nullptr; }
    [[nodiscard]] QString errorString() const override { return m_error; }

    // The samples written so far in this recording.
    [[nodiscard]] qint64 frames() const { return m_frames; }

    struct File;

private:
    void write(const QByteArray &samples);
    void breakOff(const QString &message);
    bool closeFile();

    AudioSourceFactory m_makeSource;
    std::unique_ptr<AudioSource> m_source;
    std::unique_ptr<File> m_file;
    qint64 m_frames = 0;
    QString m_error;
};

} // namespace vovedi

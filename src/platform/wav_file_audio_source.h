#pragma once

// A WAV file played into the recogniser as if it were a microphone: its samples first, then
// silence for as long as the session listens, like a quiet room after the speaker stopped.
// The file must hold 16 kHz mono 16-bit PCM. `speed` paces delivery: 1.0 is real time,
// 10.0 ten times faster, 0 as fast as the decoder takes it.

#include "platform/audio_source.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QString>

class QTimer;

namespace vovedi {

class WavFileAudioSource final : public AudioSource {
    Q_OBJECT
public:
    explicit WavFileAudioSource(QString filePath, double speed = 1.0, QObject *parent = nullptr);
    ~WavFileAudioSource() override;

    // The samples of a 16 kHz mono 16-bit PCM WAV file; nullopt with a reason otherwise.
    [[nodiscard]] static std::optional<QByteArray> readSamples(const QString &filePath, QString *error);

    [[nodiscard]] bool isAvailable() const override;
    bool start() override;
    void stop() override;
    [[nodiscard]] QString errorString() const override { return m_error; }

private:
    void deliverDue();

    QString m_filePath;
    double m_speed;
    QByteArray m_samples;
    qint64 m_delivered = 0; // bytes, counting the silence after the file
    QTimer *m_timer = nullptr;
    QElapsedTimer m_sinceStart;
    QString m_error;
};

} // namespace vovedi

#pragma once

// The default audio input through QtMultimedia, asked for 16 kHz mono 16-bit (the sound
// server converts whatever the device records).

#include "platform/audio_source.h"

#include <QAudioFormat>
#include <QPointer>

class QAudioSource;
class QIODevice;

namespace vovedi {

class MicrophoneAudioSource final : public AudioSource {
    Q_OBJECT
public:
    explicit MicrophoneAudioSource(QObject *parent = nullptr);
    ~MicrophoneAudioSource() override;

    [[nodiscard]] static QAudioFormat recognizerFormat();

    [[nodiscard]] bool isAvailable() const override;
    bool start() override;
    void stop() override;
    [[nodiscard]] QString errorString() const override { return m_error; }

private:
    void readAvailable();

    QAudioSource *m_audio = nullptr;
    QPointer<QIODevice> m_device;
    QByteArray m_pendingByte;
    QString m_error;
};

} // namespace vovedi

/*
 * Opens the default input in the recognizer format and forwards what it captures as samplesReady,
 * always in whole samples. start replaces any earlier capture, and stop tears it down; stop is
 * also called by the destructor, by failed starts and by the state handler. Every error lands in
 * m_error for errorString, but only an input that stops on its own is also reported through
 * failed.
 */
#include "platform/microphone_audio_source.h"

#include <QAudioDevice>
#include <QAudioSource>
#include <QMediaDevices>

namespace vovedi {

MicrophoneAudioSource::MicrophoneAudioSource(QObject *parent) : AudioSource(parent)
{
}

MicrophoneAudioSource::~MicrophoneAudioSource()
{
    stop();
}

QAudioFormat MicrophoneAudioSource::recognizerFormat()
{
    QAudioFormat format;
    format.setSampleRate(kSampleRate);
    format.setChannelCount(1);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

bool MicrophoneAudioSource::isAvailable() const
{
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    return !device.isNull() && device.isFormatSupported(recognizerFormat());
}

bool MicrophoneAudioSource::start()
{
    stop();
    const QAudioDevice device = QMediaDevices::defaultAudioInput();
    if (device.isNull()) {
        m_error = QStringLiteral("error_audio_error: no audio input device");
        return false;
    }
    m_audio = new QAudioSource(device, recognizerFormat(), this);
    // A tenth of a second per read keeps partial results lively without waking too often.
    m_audio->setBufferSize(kSampleRate * kBytesPerSample / 10 * 4);
    // A byte left over from an earlier capture must not pair with the first byte of this one.
    m_pendingByte.clear();
    m_device = m_audio->start();
    // A missing device and an error state both count as failure; stop() then deletes the
    // half-started source.
    if (!m_device || m_audio->error() != QAudio::NoError) {
        m_error = QStringLiteral("error_audio_error: could not open ") + device.description();
        stop();
        return false;
    }
    connect(m_device, &QIODevice::readyRead, this, &MicrophoneAudioSource::readAvailable);
    connect(m_audio, &QAudioSource::stateChanged, this, [this](QAudio::State state) {
        // Only a stop with an error is reported; a deliberate stop() disconnects this handler
        // before stopping the source.
        if (state == QAudio::StoppedState && m_audio && m_audio->error() != QAudio::NoError) {
            m_error = QStringLiteral("error_audio_error: the audio input stopped");
            stop();
            Q_EMIT failed(m_error);
        }
    });
    return true;
}

void MicrophoneAudioSource::stop()
{
    if (!m_audio)
        return;
    // Clearing m_audio first makes a nested stop() return at once.
    QAudioSource *audio = std::exchange(m_audio, nullptr);
    audio->disconnect(this);
    if (m_device)
        m_device->disconnect(this);
    audio->stop();
    delete audio;
    m_device = nullptr;
}

void MicrophoneAudioSource::readAvailable()
{
    if (!m_device)
        return;
    // readAll(), not read(bytesAvailable()): the PulseAudio input reports nothing available.
    QByteArray bytes = m_pendingByte + m_device->readAll();
    // Whole samples only; an odd byte waits for its partner.
    m_pendingByte = bytes.size() % kBytesPerSample ? bytes.right(1) : QByteArray();
    bytes.chop(m_pendingByte.size());
    if (!bytes.isEmpty())
        Q_EMIT samplesReady(bytes);
}

} // namespace vovedi

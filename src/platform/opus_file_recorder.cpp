/*
 * Records by writing the samples of an AudioSource, made by the factory, as 16-bit frames into an
 * Ogg/Opus file through libsndfile. start opens the file before it starts the source; write counts
 * the frames; stop closes the file and turns the frame count into a duration. breakOff handles a
 * source failure or a short write by ending the capture, closing the file and emitting failed.
 * isRecording tests m_source, and an m_error set at any step makes stop return nullopt.
 */
#include "platform/opus_file_recorder.h"

#include "platform/microphone_audio_source.h"

#include <QFile>

#include <sndfile.h>

namespace vovedi {

struct OpusFileRecorder::File {
    SNDFILE *handle = nullptr;
};

OpusFileRecorder::OpusFileRecorder(AudioSourceFactory makeSource, QObject *parent)
    : AudioRecorder(parent),
      m_makeSource(makeSource ? std::move(makeSource)
                              : AudioSourceFactory([] { return std::make_unique<MicrophoneAudioSource>(); }))
{
}

OpusFileRecorder::~OpusFileRecorder()
{
    // Disconnecting first keeps the source from calling write or breakOff during destruction.
    if (m_source)
        m_source->disconnect(this);
    m_source.reset();
    closeFile();
}

bool OpusFileRecorder::start(const QString &path)
{
    // A recording in progress is finished first, and its duration is discarded.
    if (isRecording())
        stop();
    m_error.clear();
    m_frames = 0;
    auto source = m_makeSource();
    if (!source || !source->isAvailable()) {
        m_error = QStringLiteral("No microphone available");
        return false;
    }

    SF_INFO info {};
    // One channel at the source's rate: write treats each pair of bytes as one mono frame.
    info.samplerate = AudioSource::kSampleRate;
    info.channels = 1;
    info.format = SF_FORMAT_OGG | SF_FORMAT_OPUS;
    const QByteArray nativePath = QFile::encodeName(path);
    SNDFILE *handle = sf_open(nativePath.constData(), SFM_WRITE, &info);
    if (!handle) {
        m_error = QStringLiteral("Could not create ") + path + QStringLiteral(": ")
                + QString::fromUtf8(sf_strerror(nullptr));
        return false;
    }
    m_file = std::make_unique<File>(File {handle});

    // Connected before start so that no early samples are missed.
    connect(source.get(), &AudioSource::samplesReady, this, &OpusFileRecorder::write);
    connect(source.get(), &AudioSource::failed, this, &OpusFileRecorder::breakOff);
    if (!source->start()) {
        m_error = source->errorString();
        closeFile();
        // On failure the source is freed as the function returns, and the partly created file is
        // removed.
        QFile::remove(path);
        return false;
    }
    // m_source is only set after a successful start, so isRecording is false on every failure
    // path.
    m_source = std::move(source);
    return true;
}

std::optional<std::chrono::milliseconds> OpusFileRecorder::stop()
{
    if (m_source) {
        m_source->disconnect(this);
        m_source->stop();
        m_source.reset();
    }
    // A failed close sets m_error; an earlier breakOff has already set it and closed the file.
    if (!closeFile())
        return std::nullopt;
    if (!m_error.isEmpty())
        return std::nullopt;
    // The division truncates: at 16 kHz, 24000 frames give 1500 ms and 24015 frames still give
    // 1500 ms.
    return std::chrono::milliseconds(m_frames * 1000 / AudioSource::kSampleRate);
}

void OpusFileRecorder::write(const QByteArray &samples)
{
    if (!m_file)
        return;
    // An odd trailing byte would be dropped here.
    const sf_count_t count = samples.size() / AudioSource::kBytesPerSample;
    const sf_count_t written
            = sf_write_short(m_file->handle, reinterpret_cast<const short *>(samples.constData()), count);
    m_frames += written;
    if (written != count)
        breakOff(QStringLiteral("Could not write the recording: ") + QString::fromUtf8(sf_strerror(m_file->handle)));
}

void OpusFileRecorder::breakOff(const QString &message)
{
    m_error = message;
    // Stopping capture keeps later samples from reaching a closed file.
    if (m_source) {
        m_source->disconnect(this);
        m_source->stop();
        // Not deleted here: this may run inside one of the source's own signals.
        m_source.release()->deleteLater();
    }
    closeFile();
    Q_EMIT failed(message);
}

bool OpusFileRecorder::closeFile()
{
    if (!m_file)
        return true;
    const int result = sf_close(m_file->handle);
    // The handle is released even when closing fails, so a later closeFile returns true.
    m_file.reset();
    if (result != 0) {
        m_error = QStringLiteral("Could not complete the recording: ") + QString::fromUtf8(sf_error_number(result));
        return false;
    }
    return true;
}

} // namespace vovedi

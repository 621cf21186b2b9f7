/*
 * Plays a WAV file's samples out through AudioSource's samplesReady signal in 100 ms chunks.
 * start() reads the whole file through readSamples, resets the delivered count and starts a timer
 * whose ticks run deliverDue, which emits each chunk that is due and pads with zero samples once
 * the file runs out. Because a listener may call stop() from inside samplesReady, stop() clears
 * m_timer and deliverDue checks it between chunks.
 */
#include "platform/wav_file_audio_source.h"

#include <QFile>
#include <QTimer>
#include <QtEndian>

namespace vovedi {
namespace {

// With 16 000 samples a second and 2 bytes per sample this is 1600 samples, 3200 bytes.
constexpr qint64 kChunkBytes = AudioSource::kSampleRate / 10 * AudioSource::kBytesPerSample; // 100 ms

} // namespace

WavFileAudioSource::WavFileAudioSource(QString filePath, double speed, QObject *parent)
    : AudioSource(parent), m_filePath(std::move(filePath)), m_speed(std::max(speed, 0.0))
{
}

WavFileAudioSource::~WavFileAudioSource()
{
    stop();
}

std::optional<QByteArray> WavFileAudioSource::readSamples(const QString &filePath, QString *error)
{
    auto fail = [error](const QString &why) -> std::optional<QByteArray> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QStringLiteral("cannot open ") + filePath + QStringLiteral(": ") + file.errorString());
    const QByteArray bytes = file.readAll();
    if (bytes.size() < 12 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE")
        return fail(QStringLiteral("not a WAV file: ") + filePath);

    bool formatOk = false;
    qint64 offset = 12;
    // Each chunk is a four-character id, a little-endian 32-bit size and the body. Unknown chunks
    // are stepped over, and so is a "fmt " chunk shorter than 16 bytes, which leaves formatOk
    // false.
    while (offset + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(offset, 4);
        const qint64 size = qFromLittleEndian<quint32>(bytes.constData() + offset + 4);
        const qint64 body = offset + 8;
        if (id == "fmt " && size >= 16 && body + 16 <= bytes.size()) {
            const char *fmt = bytes.constData() + body;
            const auto audioFormat = qFromLittleEndian<quint16>(fmt);
            const auto channels = qFromLittleEndian<quint16>(fmt + 2);
            const auto rate = qFromLittleEndian<quint32>(fmt + 4);
            const auto bits = qFromLittleEndian<quint16>(fmt + 14);
            formatOk = audioFormat == 1 && channels == 1 && rate == quint32(kSampleRate) && bits == 16;
            if (!formatOk)
                return fail(QStringLiteral("WAV file is not 16 kHz mono 16-bit PCM: ") + filePath);
        } else if (id == "data") {
            if (!formatOk)
                return fail(QStringLiteral("WAV file has no format before its data: ") + filePath);
            // Streaming writers may leave the size open; take what is there.
            const qint64 length = std::min(size, bytes.size() - body);
            // A declared size of 1000 with 701 bytes left gives 701, trimmed to 700 so that only
            // whole samples are kept.
            QByteArray samples = bytes.mid(body, length - length % kBytesPerSample);
            if constexpr (QSysInfo::ByteOrder == QSysInfo::BigEndian) {
                auto *data = reinterpret_cast<qint16 *>(samples.data());
                for (qsizetype i = 0; i < samples.size() / kBytesPerSample; ++i)
                    data[i] = qFromLittleEndian(data[i]);
            }
            return samples;
        }
        // A chunk of size 5 at offset 12 puts the next one at 12 + 8 + 5 + 1 = 26.
        offset = body + size + (size % 2); // chunks are padded to even sizes
    }
    return fail(QStringLiteral("WAV file has no data: ") + filePath);
}

bool WavFileAudioSource::isAvailable() const
{
    return QFile::exists(m_filePath);
}

bool WavFileAudioSource::start()
{
    stop();
    auto samples = readSamples(m_filePath, &m_error);
    if (!samples)
        return false;
    m_samples = std::move(*samples);
    m_delivered = 0;
    m_timer = new QTimer(this);
    // Unpaced delivery hands over one chunk per turn of the event loop, so stop() and the
    // decoder's own work still get their turn.
    m_timer->setInterval(m_speed > 0 ? std::max(1, int(100 / m_speed)) : 0);
    connect(m_timer, &QTimer::timeout, this, &WavFileAudioSource::deliverDue);
    m_sinceStart.start();
    m_timer->start();
    return true;
}

void WavFileAudioSource::stop()
{
    // Possibly called from inside the timer's own timeout, through the decoder.
    if (QTimer *timer = std::exchange(m_timer, nullptr)) {
        // deleteLater rather than delete, since the timer may be inside its own timeout.
        timer->stop();
        timer->deleteLater();
    }
}

void WavFileAudioSource::deliverDue()
{
    qint64 due = m_delivered + kChunkBytes;
    if (m_speed > 0) {
        const double elapsedSeconds = double(m_sinceStart.nsecsElapsed()) / 1e9;
        // At speed 1 after 0.35 s, 5600 samples or 11 200 bytes are due. Chunks go out until 9600
        // bytes are delivered, and the fourth waits for a later tick.
        due = qint64(elapsedSeconds * m_speed * kSampleRate) * kBytesPerSample;
    }
    while (m_timer && m_delivered + kChunkBytes <= due) {
        QByteArray chunk = m_samples.mid(m_delivered, kChunkBytes);
        // Past the end, mid gives a short or empty array, which is filled up to a whole chunk with
        // zeros.
        chunk.append(QByteArray(kChunkBytes - chunk.size(), '\0')); // silence after the file
        m_delivered += kChunkBytes;
        Q_EMIT samplesReady(chunk); // may stop this source
    }
}

} // namespace vovedi

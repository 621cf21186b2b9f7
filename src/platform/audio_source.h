#pragma once

// Where the speech recogniser's audio comes from: 16 kHz mono signed 16-bit samples in host
// byte order, handed over in chunks as they arrive. The recogniser creates a source for each
// listening session on its decoding thread and uses it there only, so a source's signals
// reach the decoder directly and a source never runs ahead of it.

#include <QByteArray>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

namespace vovedi {

class AudioSource : public QObject {
    Q_OBJECT
public:
    static constexpr int kSampleRate = 16000;
    static constexpr int kBytesPerSample = 2;

    using QObject::QObject;

    // Whether there is anything to record from (an input device, a readable file).
    [[nodiscard]] virtual bool isAvailable() const = 0;
    // Starts delivering samples; false (with errorString()) when it cannot.
    virtual bool start() = 0;
    virtual void stop() = 0;
    [[nodiscard]] virtual QString errorString() const = 0;

Q_SIGNALS:
    void samplesReady(const QByteArray &samples);
    // The source broke down while running and delivers nothing more.
    void failed(const QString &message);
};

using AudioSourceFactory = std::function<std::unique_ptr<AudioSource>()>;

} // namespace vovedi

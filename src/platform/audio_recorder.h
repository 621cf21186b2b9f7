#pragma once

// Records the microphone into a compressed audio file, one recording at a time. The voice
// memos use it; a fake in the tests stands in for the microphone.

#include <QObject>
#include <QString>

#include <chrono>
#include <optional>

namespace vovedi {

class AudioRecorder : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // The extension of the files written, without the dot ("opus").
    [[nodiscard]] virtual QString fileExtension() const = 0;
    // Starts writing the default input to `path`; false (with errorString()) when it cannot.
    virtual bool start(const QString &path) = 0;
    // Ends the recording and completes its file. The length of what was recorded, or nullopt
    // (with errorString()) when the file could not be completed.
    virtual std::optional<std::chrono::milliseconds> stop() = 0;
    [[nodiscard]] virtual bool isRecording() const = 0;
    [[nodiscard]] virtual QString errorString() const = 0;

Q_SIGNALS:
    // The recording broke off by itself (the input went away, the disk filled up): nothing
    // more is written, and the file is closed as far as it got.
    void failed(const QString &message);
};

} // namespace vovedi

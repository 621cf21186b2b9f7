#pragma once

// Test speech: sentences synthesised with espeak-ng and brought to 16 kHz mono 16-bit with
// sox, the format the recogniser reads. Both tools come with the test tooling; a test that
// needs them skips when they are missing.

#include <QString>

#include <functional>

namespace vovedi::test {

// Whether espeak-ng and sox are installed.
[[nodiscard]] bool canSynthesizeSpeech();
// Writes `sentence` to `wavPath` (the same bytes every time: sox's dither is off) with `leadingSilence` and
// `trailingSilence` seconds around it. False when a tool failed.
bool synthesizeSpeech(const QString &sentence, const QString &wavPath, double leadingSilence = 0.7,
        double trailingSilence = 1.0);

// Writes `seconds` of digital silence as a 16 kHz mono 16-bit WAV file (no tools needed).
bool writeSilenceWav(const QString &wavPath, double seconds, int sampleRate = 16000);

// Runs the event loop until `done` holds or `timeoutMs` of real time have passed; true when
// it holds. For work that really happens on other threads (decoding, sound output), never
// as a stand-in for a timer.
bool processEventsUntil(const std::function<bool()> &done, int timeoutMs = 20000);

} // namespace vovedi::test

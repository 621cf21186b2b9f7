#pragma once

// One pocketsphinx decoder: the en-us acoustic model with either the general dictation
// language model or a small JSGF grammar, fed 16 kHz mono 16-bit samples. Not thread-safe:
// it is used by one thread at a time (the recogniser's decoding thread, or a benchmark).

#include <QString>

#include <memory>
#include <span>

namespace vovedi {

class PocketSphinxDecoder {
public:
    struct Config {
        // Holds the acoustic model folder "en-us", "en-us.lm.bin" and "cmudict-en-us.dict".
        QString modelDir;
        // When not empty, a JSGF grammar that replaces the general language model.
        QString jsgfGrammar;
    };

    PocketSphinxDecoder();
    ~PocketSphinxDecoder();
    PocketSphinxDecoder(const PocketSphinxDecoder &) = delete;
    PocketSphinxDecoder &operator=(const PocketSphinxDecoder &) = delete;

    // The model folder of the installed pocketsphinx-en-us package.
    [[nodiscard]] static QString defaultModelDir();
    // Whether every file the decoder needs is in the folder.
    [[nodiscard]] static bool modelExists(const QString &modelDir);

    // Loads the model (about half a second); false with the reason when it cannot.
    bool load(const Config &config, QString *error);
    [[nodiscard]] bool isLoaded() const;

    void startUtterance();
    void process(std::span<const qint16> samples);
    // Whether the voice activity detector hears speech now. It calls speech over only after
    // silenceHangover() of quiet.
    [[nodiscard]] bool inSpeech() const;
    [[nodiscard]] int silenceHangoverMs() const;
    // The best guess so far, in lower case; empty before any word.
    [[nodiscard]] QString hypothesis() const;
    // Ends the utterance and gives the final hypothesis.
    QString endUtterance();
    [[nodiscard]] bool inUtterance() const { return m_inUtterance; }

private:
    struct Handles;
    std::unique_ptr<Handles> m_handles;
    bool m_inUtterance = false;
    int m_silenceHangoverMs = 500;
};

} // namespace vovedi

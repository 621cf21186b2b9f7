/*
 * Wraps one pocketsphinx decoder. load() checks that the model files are in the folder, builds the
 * settings and the decoder, and can install a JSGF grammar as the search; it keeps the new handles
 * only when every step succeeds. startUtterance(), process(), hypothesis() and endUtterance() then
 * drive one utterance at a time. m_inUtterance records whether an utterance is open, and calls
 * made outside one do nothing.
 */
#include "platform/pocketsphinx_decoder.h"

#include <QDir>
#include <QFileInfo>

#include <jsgf.h>
#include <pocketsphinx.h>

namespace vovedi {

struct PocketSphinxDecoder::Handles {
    cmd_ln_t *config = nullptr;
    ps_decoder_t *decoder = nullptr;

    ~Handles()
    {
        // The decoder is freed before the settings it was built from.
        if (decoder)
            ps_free(decoder);
        if (config)
            cmd_ln_free_r(config);
    }
};

namespace {

QString acousticModel(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("en-us"));
}
QString languageModel(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("en-us.lm.bin"));
}
QString dictionary(const QString &dir)
{
    return QDir(dir).filePath(QStringLiteral("cmudict-en-us.dict"));
}

// The grammar as the decoder's search. Done by hand rather than with ps_set_jsgf_string, which
// in this pocketsphinx version never frees the parsed grammar.
bool useGrammar(ps_decoder_t *decoder, cmd_ln_t *config, const QString &jsgf)
{
    const QByteArray text = jsgf.toUtf8();
    jsgf_t *grammar = jsgf_parse_string(text.constData(), nullptr);
    if (!grammar)
        return false;
    bool ok = false;
    // A grammar without a public rule yields no search, and the result is false.
    if (jsgf_rule_t *rule = jsgf_get_public_rule(grammar)) {
        fsg_model_t *fsg
                = jsgf_build_fsg(grammar, rule, ps_get_logmath(decoder), cmd_ln_float32_r(config, "-lw"));
        if (fsg) {
            // The search keeps its own reference to the state graph.
            ok = ps_set_fsg(decoder, "grammar", fsg) == 0 && ps_set_search(decoder, "grammar") == 0;
            fsg_model_free(fsg);
        }
    }
    // The parsed grammar is freed after any successful parse, whether or not the search was set.
    jsgf_grammar_free(grammar);
    return ok;
}

} // namespace

PocketSphinxDecoder::PocketSphinxDecoder() = default;
PocketSphinxDecoder::~PocketSphinxDecoder() = default;

QString PocketSphinxDecoder::defaultModelDir()
{
    return QStringLiteral(VOVEDI_POCKETSPHINX_MODEL_DIR);
}

bool PocketSphinxDecoder::modelExists(const QString &modelDir)
{
    return QFileInfo(acousticModel(modelDir)).isDir() && QFileInfo::exists(languageModel(modelDir))
            && QFileInfo::exists(dictionary(modelDir));
}

bool PocketSphinxDecoder::load(const Config &config, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return false;
    };
    // Any earlier decoder is dropped first, so a failed load leaves the object unloaded rather
    // than keeping the old model.
    m_handles.reset();
    m_inUtterance = false;
    if (!modelExists(config.modelDir))
        return fail(QStringLiteral("no speech model in ") + config.modelDir);

    const QByteArray hmm = acousticModel(config.modelDir).toLocal8Bit();
    const QByteArray lm = languageModel(config.modelDir).toLocal8Bit();
    const QByteArray dict = dictionary(config.modelDir).toLocal8Bit();
    auto handles = std::make_unique<Handles>();
    // A grammar replaces the language model, which then need not be loaded at all.
    handles->config = config.jsgfGrammar.isEmpty()
            ? cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-lm", lm.constData(), "-dict",
                    dict.constData(), "-samprate", "16000", "-logfn", "/dev/null", nullptr)
            : cmd_ln_init(nullptr, ps_args(), TRUE, "-hmm", hmm.constData(), "-dict", dict.constData(),
                    "-samprate", "16000", "-logfn", "/dev/null", nullptr);
    if (!handles->config)
        return fail(QStringLiteral("pocketsphinx rejected its settings"));
    handles->decoder = ps_init(handles->config);
    if (!handles->decoder)
        return fail(QStringLiteral("pocketsphinx could not load the model in ") + config.modelDir);
    // Returning here destroys the new handles along with their decoder, so no half-configured
    // decoder is kept.
    if (!config.jsgfGrammar.isEmpty() && !useGrammar(handles->decoder, handles->config, config.jsgfGrammar))
        return fail(QStringLiteral("pocketsphinx rejected the grammar"));
    // -vad_postspeech counts frames, and dividing by frames per second turns it into milliseconds.
    // For example, 50 frames at 100 frames per second give 50 * 1000 / 100 = 500 ms. The max(1, …)
    // keeps a zero rate from dividing by zero.
    const int frameRate = std::max(1, int(cmd_ln_int32_r(handles->config, "-frate")));
    m_silenceHangoverMs = int(cmd_ln_int32_r(handles->config, "-vad_postspeech")) * 1000 / frameRate;
    m_handles = std::move(handles);
    return true;
}

bool PocketSphinxDecoder::isLoaded() const
{
    return m_handles != nullptr;
}

void PocketSphinxDecoder::startUtterance()
{
    if (!m_handles)
        return;
    // Starting while an utterance is open ends that one first and drops its words, so the decoder
    // never gets two starts in a row.
    if (m_inUtterance)
        ps_end_utt(m_handles->decoder);
    ps_start_utt(m_handles->decoder);
    m_inUtterance = true;
}

void PocketSphinxDecoder::process(std::span<const qint16> samples)
{
    if (!m_handles || !m_inUtterance || samples.empty())
        return;
    // Both flags are false: the search runs on these samples, and they are one chunk of a stream
    // rather than the whole utterance.
    ps_process_raw(m_handles->decoder, samples.data(), samples.size(), FALSE, FALSE);
}

bool PocketSphinxDecoder::inSpeech() const
{
    return m_handles && m_inUtterance && ps_get_in_speech(m_handles->decoder);
}

int PocketSphinxDecoder::silenceHangoverMs() const
{
    return m_silenceHangoverMs;
}

QString PocketSphinxDecoder::hypothesis() const
{
    if (!m_handles)
        return {};
    int32 score = 0;
    const char *text = ps_get_hyp(m_handles->decoder, &score);
    // simplified() trims the text and collapses runs of whitespace, so a hypothesis made only of
    // spaces becomes empty.
    return text ? QString::fromUtf8(text).simplified() : QString();
}

QString PocketSphinxDecoder::endUtterance()
{
    if (!m_handles || !m_inUtterance)
        return {};
    // The hypothesis is read after ps_end_utt, so it is the utterance's final result.
    ps_end_utt(m_handles->decoder);
    m_inUtterance = false;
    return hypothesis();
}

} // namespace vovedi

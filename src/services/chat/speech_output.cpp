/*
 * Speaks the companion's replies, first as a recording from a remote voice synthesis service and
 * otherwise with the platform's text-to-speech. speakReply checks the speak-replies switch and
 * awaits _synthesizeSpeech. With a recording it goes to _saveAndPlayAudio; without one it falls
 * back to _speakWithTTS. The player and engine callbacks keep the playing and TTS-speaking flags,
 * notifyListeners reports them, and stopSpeaking clears both. Each coroutine copies the shared
 * m_alive flag first and, after its awaits, returns without touching members once the destructor
 * has lowered it.
 */
#include "services/chat/speech_output.h"

#include "core/clock.h"
#include "core/logging.h"
#include "services/chat/chat_log.h"
#include "services/chat/service_answers.h"
#include "core/outside_answer.h"
#include "core/preference_store.h"
#include "platform/audio_player.h"
#include "platform/http_client.h"
#include "platform/secure_store.h"
#include "platform/text_to_speech.h"

#include <QFile>
#include <QTemporaryFile>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <stdexcept>

namespace vovedi {

using namespace Qt::StringLiterals;

namespace {

using chat_log::log;
using chat_log::logError;
using chat_log::logContent;
using chat_log::errorText;

} // namespace

SpeechOutput::SpeechOutput(Dependencies dependencies, QObject *parent)
    : Observable(parent),
      m_store(dependencies.store),
      m_secureStore(dependencies.secureStore),
      m_http(dependencies.http),
      m_clock(dependencies.clock),
      m_devices(std::move(dependencies.devices))
{
    // The engine is made at construction; _speakWithTTS tries again if that failed.
    _initializeTTS();
}

SpeechOutput::~SpeechOutput()
{
    *m_alive = false;
    // A wait resumed from here finds the flag down and returns; the chat that awaits it has
    // already been cleared from its guards, since this object is its child.
    if (m_player)
        m_player->disconnect(this);
    // Wakes a pending start wait in _saveAndPlayAudio so it sees the flag down and returns instead
    // of staying suspended.
    m_playbackWaiters.notifyAll();
    m_tts.reset();
    m_player.reset();
}

bool SpeechOutput::isConfiguredKey(const QString &key)
{
    return !key.isEmpty() && key != QLatin1String(kPlaceholderApiKey);
}

QString SpeechOutput::audioFilePath() const
{
    return m_devices.tempDir + u'/' + QLatin1String(kAudioFileName);
}

bool SpeechOutput::speakRepliesEnabled() const
{
    try {
        // A missing setting means replies are spoken.
        return m_store.getBool(QLatin1String(kSpeakRepliesKey)).value_or(true);
    } catch (const std::exception &) {
        return true; // an unreadable switch keeps the default
    }
}

void SpeechOutput::setPlaying(bool playing)
{
    // Listeners hear only real changes.
    if (m_playing == playing)
        return;
    m_playing = playing;
    notifyListeners();
}

QCoro::Task<void> SpeechOutput::speakReply(QString text)
{
    const auto alive = m_alive;
    if (!speakRepliesEnabled()) {
        log(u"🎤 Speak replies is off, the reply is only shown"_s);
        co_return;
    }
    log(u"🎤 Voice synthesis enabled, starting..."_s);
    QString failure;
    try {
        auto synthesizing = _synthesizeSpeech(text);
        std::optional<QByteArray> audio = co_await std::move(synthesizing);
        if (!*alive)
            co_return;
        if (audio) {
            auto playing = _saveAndPlayAudio(std::move(*audio));
            co_await std::move(playing);
            co_return;
        }
    } catch (const std::exception &error) {
        failure = errorText(error);
    }
    if (!*alive)
        co_return;
    if (failure.isNull())
        log(u"🎤 Using Android TTS fallback"_s);
    else
        logError(u"🎤 Voice synthesis error, using Android TTS: "_s + failure);
    auto speaking = _speakWithTTS(std::move(text));
    co_await std::move(speaking);
}

void SpeechOutput::stopSpeaking()
{
    if (!isSpeaking())
        return;
    if (m_player && m_playing)
        m_player->stop();
    if (m_tts && m_ttsSpeaking)
        m_tts->stop(); // started, not awaited
    // Both flags drop here without waiting for the player or the engine to confirm the stop.
    m_playing = false;
    m_ttsSpeaking = false;
    log(u"🎤 Speech stopped"_s);
    notifyListeners();
}

void SpeechOutput::_initializeTTS()
{
    if (m_tts)
        return;
    try {
        // A missing factory and a null engine are the same failure: it is logged below and m_tts
        // stays null, so _speakWithTTS logs and stays silent.
        std::unique_ptr<TextToSpeech> tts = m_devices.makeTextToSpeech ? m_devices.makeTextToSpeech() : nullptr;
        if (!tts)
            throw std::runtime_error("no text-to-speech on this platform");
        // Mapped onto the engine's own ranges by the platform layer, as the call's voice is.
        tts->setLanguage(u"en-US"_s);
        tts->setSpeechRate(0.5);
        tts->setVolume(1.0);
        tts->setPitch(0.7);
        const auto alive = m_alive;
        // Both handlers count an end in m_ttsEnds, which _speakWithTTS compares to learn whether
        // speaking ended while speak() was pending. They test alive first because the engine may
        // call back after the destructor.
        tts->setCompletionHandler([this, alive] {
            if (!*alive)
                return;
            log(u"🎤 Android TTS completed"_s);
            ++m_ttsEnds;
            m_ttsSpeaking = false;
            notifyListeners();
        });
        tts->setErrorHandler([this, alive](const QString &message) {
            if (!*alive)
                return;
            logError(u"🎤 Android TTS error: "_s + message);
            ++m_ttsEnds;
            m_ttsSpeaking = false;
            notifyListeners();
        });
        m_tts = std::move(tts);
        log(u"🎤 Android TTS initialized successfully"_s);
    } catch (const std::exception &error) {
        logError(u"🎤 Error initializing Android TTS: "_s + errorText(error));
    }
}

void SpeechOutput::_initializeAudioPlayer()
{
    if (m_player)
        return;
    log(u"🎤 Initializing audio player..."_s);
    // Unlike _initializeTTS, a missing player throws into _saveAndPlayAudio, which logs it. No TTS
    // fallback follows, since speakReply has already taken the recording branch.
    std::unique_ptr<AudioPlayer> player = m_devices.makeAudioPlayer ? m_devices.makeAudioPlayer() : nullptr;
    if (!player)
        throw std::runtime_error("no audio player on this platform");
    connect(player.get(), &AudioPlayer::finished, this, [this] {
        log(u"🎤 Audio playback completed"_s);
        m_playing = false;
        notifyListeners();
    });
    connect(player.get(), &AudioPlayer::stateChanged, this,
            [](const QString &state) { log(u"🎤 Audio player state: "_s + state); });
    // Ends the start wait in _saveAndPlayAudio with success.
    connect(player.get(), &AudioPlayer::started, this, [this] {
        m_playbackStarted = true;
        setPlaying(true);
        m_playbackWaiters.notifyAll();
    });
    connect(player.get(), &AudioPlayer::failed, this, [this](const QString &message) {
        // Before start, a failure is stored for the waiter, which throws it; after start, it only
        // lowers the playing flag. A null message would look like "no failure" to the waiter's
        // isNull test, so an empty one gets a text of its own.
        if (!m_playbackStarted) {
            // The playback being started: _saveAndPlayAudio reports it.
            m_playbackFailure = message.isEmpty() ? u"the recording cannot be played"_s : message;
            m_playbackWaiters.notifyAll();
            return;
        }
        logError(u"🎤 Audio playback error: "_s + message);
        setPlaying(false);
    });
    m_player = std::move(player);
    log(u"🎤 Audio player initialized successfully"_s);
}

QCoro::Task<std::optional<QByteArray>> SpeechOutput::_synthesizeSpeech(QString text)
{
    const auto alive = m_alive;
    HttpClient &http = m_http;
    try {
        // Without a key of the user's own, nothing is sent: the reply stays on this computer.
        auto reading = m_secureStore.read(QLatin1String(kVoiceApiKeyKey));
        // A missing stored key reads as empty and so counts as not configured.
        const QString key = (co_await std::move(reading)).value_or(QString());
        if (!*alive)
            co_return std::nullopt;
        if (!isConfiguredKey(key)) {
            log(u"🎤 No voice synthesis key configured"_s);
            co_return std::nullopt;
        }
        log(u"🎤 Starting ElevenLabs voice synthesis..."_s);

        QString host = m_store.getString(QLatin1String(kVoiceHostKey)).value_or(QString());
        // An empty stored host is treated like a missing one.
        if (host.isEmpty())
            host = QLatin1String(kDefaultVoiceHost);
        if (!host.endsWith(u'/'))
            host += u'/';
        QString voiceId = m_store.getString(QLatin1String(kVoiceIdKey)).value_or(QString());
        if (voiceId.isEmpty())
            voiceId = QLatin1String(kDefaultVoiceId);
        // Encoded, so that a stored id can only ever name one path segment.
        const QUrl endpoint = QUrl(host).resolved(QUrl(
                u"v1/text-to-speech/"_s + QString::fromLatin1(QUrl::toPercentEncoding(voiceId)), QUrl::StrictMode));
        // The key travels only over TLS, or to this computer.
        if (!(endpoint.scheme() == "https"_L1
                    || (endpoint.scheme() == "http"_L1 && isLoopbackHost(endpoint.host()))))
            throw HttpError("refusing to send the voice synthesis key over unencrypted HTTP to "
                    + endpoint.host().toStdString());

        // Fixed voice settings, sent with every request.
        nlohmann::ordered_json settings;
        settings["stability"] = 0.5;
        settings["similarity_boost"] = 0.75;
        settings["style"] = 0.0;
        settings["use_speaker_boost"] = true;
        nlohmann::ordered_json body;
        body["text"] = text.toStdString();
        body["model_id"] = "eleven_monolingual_v1";
        body["voice_settings"] = std::move(settings);

        HttpRequest request;
        request.url = endpoint;
        request.headers = {{"Content-Type", "application/json"}, {"xi-api-key", key.toUtf8()}};
        // The replace handler turns invalid UTF-8 in the reply into replacement characters instead
        // of letting dump throw.
        request.body = QByteArray::fromStdString(body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
        request.timeLimit = m_devices.synthesisTimeLimit;
        request.maxResponseBytes = kMaxRecordingBytes;
        auto posting = http.post(std::move(request));
        const HttpResponse response = co_await std::move(posting);
        if (!*alive)
            co_return std::nullopt;
        // A status other than 200 gives nullopt and so leads to TTS. An empty or non-audio body
        // throws, is logged below and also ends in nullopt.
        auto recording = readVoiceRecording(response);
        if (recording)
            log(u"🎤 Speech synthesized successfully"_s);
        co_return recording;
    } catch (const std::exception &error) {
        if (*alive)
            logError(u"🎤 Speech synthesis error: "_s + errorText(error));
    }
    // Every failure ends here as nullopt, so speakReply falls back to TTS and logs the plain
    // fallback line, not an error.
    co_return std::nullopt;
}

void SpeechOutput::writeRecording(const QByteArray &bytes, const QString &path) const
{
    // Written beside the old file and renamed over it: the file is whole or absent, only the
    // user can read it, and a link someone left at its name is replaced, never followed.
    QTemporaryFile temporary(path + u".XXXXXX"_s);
    // The XXXXXX becomes a unique suffix, so the temporary file sits in the same directory as path
    // and the rename below stays on one filesystem.
    if (!temporary.open())
        throw std::runtime_error("cannot create the audio file: " + temporary.errorString().toStdString());
    if (temporary.write(bytes) != bytes.size() || !temporary.flush())
        throw std::runtime_error("cannot write the audio file: " + temporary.errorString().toStdString());
    temporary.close();
    // std::rename replaces an existing file at path in one step rather than refusing it.
    if (std::rename(QFile::encodeName(temporary.fileName()).constData(), QFile::encodeName(path).constData()) != 0)
        throw std::runtime_error(std::string("cannot replace the audio file: ") + std::strerror(errno));
    // Once renamed, the temporary name is gone; turning off auto-removal keeps the destructor from
    // acting on the file now at path.
    temporary.setAutoRemove(false);
}

QCoro::Task<void> SpeechOutput::_saveAndPlayAudio(QByteArray bytes)
{
    const auto alive = m_alive;
    try {
        log(u"🎤 Starting audio playback process..."_s);
        // Throws when the platform gives no player; the catch below logs it.
        _initializeAudioPlayer();
        const QString path = audioFilePath();
        log(u"🎤 Saving audio file to: "_s + path);
        writeRecording(bytes, path);
        log(u"🎤 Audio file saved successfully"_s);

        // The previous recording stops before this one starts.
        m_player->stop();
        setPlaying(false);
        // Each play gets a serial, and the deadline timer records its own. A timer left from an
        // earlier play carries a smaller serial and cannot end this wait.
        const quint64 serial = ++m_playbackSerial;
        m_playbackStarted = false;
        m_playbackFailure.clear();
        // play may signal started or failed before it returns, so the flags are checked before a
        // deadline is armed.
        m_player->play(path);
        std::unique_ptr<Timer> deadline;
        if (!m_playbackStarted && m_playbackFailure.isNull()) {
            deadline = m_clock.startSingleShot(kPlaybackStartLimit, [this, serial] {
                m_playbackExpired = serial;
                m_playbackWaiters.notifyAll();
            });
        }
        // notifyAll also wakes this loop for unrelated reasons, such as the destructor or another
        // play's timer, so each wake re-tests all four conditions. If kPlaybackStartLimit passes
        // first, m_playbackExpired equals serial and the loop ends with m_playbackStarted still
        // false.
        while (*alive && !m_playbackStarted && m_playbackFailure.isNull() && m_playbackExpired != serial)
            co_await m_playbackWaiters.wait();
        if (!*alive)
            co_return;
        deadline.reset();
        if (!m_playbackFailure.isNull())
            throw std::runtime_error(m_playbackFailure.toStdString());
        if (!m_playbackStarted) {
            m_player->stop();
            // The limit is shown in whole seconds by integer division; with a millisecond count,
            // 2500 would read as 2.
            throw std::runtime_error(
                    u"playback did not start within %1 seconds"_s.arg(kPlaybackStartLimit.count() / 1000).toStdString());
        }
        log(u"🎤 Audio playback started successfully"_s);
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        logError(u"🎤 Audio playback error: "_s + errorText(error));
        // Marks this attempt as settled, so a later failed signal for this file goes to the
        // handler's logging branch instead of being stored for a wait that is over.
        m_playbackStarted = true; // a later failure of this file is the player's own
        notifyListeners();
    }
}

QCoro::Task<void> SpeechOutput::_speakWithTTS(QString text)
{
    const auto alive = m_alive;
    logContent(u"🎤 Starting Android TTS for: "_s + text);
    // Tries again to make the engine if construction could not.
    _initializeTTS();
    if (!m_tts) {
        logError(u"🎤 TTS not initialized, cannot speak"_s);
        co_return;
    }
    TextToSpeech &tts = *m_tts;
    try {
        // The previous reply stops before this one starts.
        auto stopping = tts.stop();
        co_await std::move(stopping);
        if (!*alive)
            co_return;
        m_ttsSpeaking = false;
        notifyListeners();
        // Snapshot of the end count. If the completion handler fires while speak() is still
        // pending, m_ttsEnds becomes endsBefore + 1, and m_ttsSpeaking stays false below.
        const quint64 endsBefore = m_ttsEnds;
        auto speaking = tts.speak(std::move(text));
        const int result = co_await std::move(speaking);
        if (!*alive)
            co_return;
        // Only a result of 1 counts as started; any other value is logged and leaves m_ttsSpeaking
        // false, as set above.
        if (result == 1) {
            log(u"🎤 Android TTS started successfully"_s);
            // Unless it already ended while the engine answered.
            m_ttsSpeaking = m_ttsEnds == endsBefore;
        } else {
            logError(u"🎤 Android TTS failed to start, result: %1"_s.arg(result));
        }
        notifyListeners();
    } catch (const std::exception &error) {
        if (!*alive)
            co_return;
        logError(u"🎤 Voice synthesis error: "_s + errorText(error));
        notifyListeners();
    }
}

} // namespace vovedi

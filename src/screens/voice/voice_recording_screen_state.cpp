/*
 * Runs the voice memo tab: it checks and asks for the microphone permission through the devices'
 * permission service, records with a recorder the devices build into a timestamped file, counts
 * the seconds on the screen clock, saves memos through the voice service and plays them with a
 * single player. The devices must be set before anything can record or play, and componentComplete
 * starts the first permission check. A finished recording's path stays in m_recordingPath from the
 * stop until Save succeeds or Cancel deletes the file. When the call leaves idle, a running
 * recording is stopped and offered for saving.
 */
#include "screens/voice/voice_recording_screen_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <utility>

namespace vovedi {
namespace {

using namespace std::chrono_literals;

// How long plain notes stay: kShort for confirmations, kLong for denials and errors that need more
// reading.
constexpr auto kShort = std::chrono::milliseconds(2000);
constexpr auto kLong = std::chrono::milliseconds(3000);

// The screen's log lines go to the standard output, as they are.
void say(const QString &line)
{
    // The newline ends the line and the flush writes it at once, even when standard output is
    // buffered.
    const QByteArray bytes = line.toUtf8() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stdout);
    std::fflush(stdout);
}

// The exception's what() text, read as UTF-8.
QString reasonOf(const std::exception &error)
{
    return QString::fromUtf8(error.what());
}

} // namespace

VoiceRecordingScreenState::VoiceRecordingScreenState(QObject *parent) : ScreenState(parent)
{
}

// The timer goes first because its callback touches this object. Disconnecting before stop() keeps
// the recorder's and player's signals from reaching the failure and playback handlers while the
// object is being torn down.
VoiceRecordingScreenState::~VoiceRecordingScreenState()
{
    m_recordingTimer.reset();
    if (m_recorder) {
        m_recorder->disconnect(this);
        // A memo still being recorded is dropped with the screen.
        if (m_recorder->isRecording()) {
            (void)m_recorder->stop();
            dropRecordingFile();
        }
    }
    if (m_player)
        m_player->disconnect(this);
}

// servicesChanged is emitted only when bindService reports that the voice service actually
// changed.
void VoiceRecordingScreenState::setVoice(VoiceService *voice)
{
    if (bindService(m_voice, voice))
        Q_EMIT servicesChanged();
}

void VoiceRecordingScreenState::setActivity(ActivityService *activity)
{
    if (m_activity == activity)
        return;
    m_activity = activity;
    Q_EMIT servicesChanged();
}

// The old call's connections are cut, so only the current call's changes can stop a recording.
void VoiceRecordingScreenState::setCall(CallService *call)
{
    if (m_call == call)
        return;
    if (m_call)
        disconnect(m_call, nullptr, this, nullptr);
    m_call = call;
    if (m_call)
        connect(m_call, &Observable::changed, this, &VoiceRecordingScreenState::_onCallChanged);
    Q_EMIT servicesChanged();
}

// A running recording is stopped, and its save dialog offered, before the recorder that made it is
// destroyed. The recorder and player are then rebuilt from the new devices. The playing flag and
// the pending title are cleared so a stale "Finished playing" never appears. With null devices
// there is no recorder or player: playback returns early and a start fails with "not ready".
void VoiceRecordingScreenState::setDevices(MemoDevices *devices)
{
    if (m_devices == devices)
        return;
    if (m_recorder && m_recorder->isRecording())
        _stopRecording();
    if (m_devices)
        disconnect(m_devices, nullptr, this, nullptr);
    m_devices = devices;
    m_recorder.reset();
    m_player.reset();
    setPlaying(false);
    m_playbackTitle.reset();
    if (m_devices) {
        m_recorder = m_devices->makeRecorder();
        m_player = m_devices->makePlayer();
        connect(m_recorder.get(), &AudioRecorder::failed, this, &VoiceRecordingScreenState::_onRecordingFailed);
        connect(m_player.get(), &AudioPlayer::finished, this, &VoiceRecordingScreenState::_onPlaybackFinished);
        connect(m_player.get(), &AudioPlayer::failed, this, &VoiceRecordingScreenState::_onPlaybackFailed);
        // The call follows the devices: whatever was set through the call property is replaced now
        // and on each callChanged. The connection is cut when the devices change.
        connect(m_devices, &MemoDevices::callChanged, this, [this] { setCall(m_devices->call()); });
        setCall(m_devices->call());
    }
    Q_EMIT servicesChanged();
    // What the screen depends on changed: the permission is looked at again.
    if (m_started)
        checkPermission();
}

void VoiceRecordingScreenState::setClock(ScreenClock *clock)
{
    if (m_clock == clock)
        return;
    m_clock = clock;
    Q_EMIT servicesChanged();
    serviceChanged(); // the memos' ages are counted from this clock
}

LocalDateTime VoiceRecordingScreenState::now() const
{
    // Without a screen clock, memo ages fall back to a real clock, but starting a recording still
    // needs the screen clock.
    return m_clock ? m_clock->clock().now() : RealClock().now();
}

// Rows keep the voice service's order. For example, a 12-second memo made 50 hours ago gets the
// detail "12 seconds • 2 days ago".
QVariantList VoiceRecordingScreenState::memos() const
{
    QVariantList rows;
    if (!m_voice)
        return rows;
    const LocalDateTime current = now();
    for (const VoiceMemo &memo : m_voice->memos()) {
        rows.push_back(QVariantMap {
                {QStringLiteral("id"), memo.id},
                {QStringLiteral("title"), memo.title},
                {QStringLiteral("detail"),
                        QString(QString::number(memo.duration) + QStringLiteral(" seconds • ")
                                + memoAge(memo.createdAt, current))},
        });
    }
    return rows;
}

int VoiceRecordingScreenState::memoCount() const
{
    return m_voice ? int(m_voice->memos().size()) : 0;
}

// Whole days are truncated, so 47 hours gives days = 1, "Yesterday", and 7 days or more gives
// createdAt's month/day/year with no zero padding. A createdAt less than a day in the future
// truncates to 0, "Today"; one a day or more ahead gives a negative count and falls through to the
// date.
QString VoiceRecordingScreenState::memoAge(LocalDateTime createdAt, LocalDateTime now)
{
    // One day in microseconds, the unit the difference's count is divided by.
    constexpr qint64 kDayUs = qint64(24) * 60 * 60 * 1000 * 1000;
    const qint64 days = (now - createdAt).count() / kDayUs; // truncated toward zero
    if (days == 0)
        return QStringLiteral("Today");
    if (days == 1)
        return QStringLiteral("Yesterday");
    if (days >= 2 && days <= 6)
        return QString::number(days) + QStringLiteral(" days ago");
    const QDate date = createdAt.date();
    return QString::number(date.month()) + QLatin1Char('/') + QString::number(date.day()) + QLatin1Char('/')
            + QString::number(date.year());
}

// With dir "/r", a moment 1700000000000 ms after the epoch and extension "m4a", the path is
// "/r/voice_memo_1700000000000.m4a". The extension comes without its dot, and two starts in the
// same millisecond get the same path.
QString VoiceRecordingScreenState::recordingPath(const QString &dir, LocalDateTime now, const QString &extension)
{
    return dir + QStringLiteral("/voice_memo_") + QString::number(now.millisecondsSinceEpoch()) + QLatin1Char('.')
            + extension;
}

// m_started keeps a second call from connecting twice. The application-state connection re-checks
// the permission on each return to the foreground, so a change made in the system settings is
// seen.
void VoiceRecordingScreenState::componentComplete()
{
    if (m_started)
        return;
    m_started = true;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this,
            &VoiceRecordingScreenState::onApplicationStateChanged);
    say(QStringLiteral("Initializing recording"));
    checkPermission();
}

void VoiceRecordingScreenState::onApplicationStateChanged(Qt::ApplicationState state)
{
    if (state == Qt::ApplicationActive)
        checkPermission();
}

void VoiceRecordingScreenState::checkPermission()
{
    _checkPermission();
}

void VoiceRecordingScreenState::requestPermission()
{
    _requestPermission();
}

void VoiceRecordingScreenState::openAppSettings()
{
    if (m_devices)
        m_devices->permissions().openAppSettings();
}

// The self pointer is tested after the await because the screen may be destroyed while the status
// is pending. Any exception counts as not granted, and a permanent denial asks QML for the
// settings dialog.
QCoro::Task<void> VoiceRecordingScreenState::_checkPermission()
{
    if (!m_devices)
        co_return;
    say(QStringLiteral("Checking microphone permission..."));
    QPointer<VoiceRecordingScreenState> self(this);
    try {
        const PermissionStatus status = co_await m_devices->permissions().status(Permission::microphone);
        say(QStringLiteral("Permission status: ") + toString(status));
        if (!self)
            co_return;
        setPermissionGranted(status == PermissionStatus::granted);
        if (status == PermissionStatus::permanentlyDenied) {
            say(QStringLiteral("Permission permanently denied, showing settings dialog"));
            Q_EMIT permissionSettingsRequested();
        }
    } catch (const std::exception &error) {
        say(QStringLiteral("Error checking permission: ") + reasonOf(error));
        if (self)
            setPermissionGranted(false);
    }
}

// The status is read first, so an already granted permission only shows a note and no prompt is
// raised. The devices are held in a QPointer because setDevices may replace them during the await.
QCoro::Task<void> VoiceRecordingScreenState::_requestPermission()
{
    if (!m_devices)
        co_return;
    say(QStringLiteral("Requesting microphone permission..."));
    QPointer<VoiceRecordingScreenState> self(this);
    QPointer<MemoDevices> devices = m_devices;
    try {
        const PermissionStatus current = co_await devices->permissions().status(Permission::microphone);
        say(QStringLiteral("Current permission status: ") + toString(current));
        if (!self || !devices)
            co_return;
        if (current == PermissionStatus::granted) {
            setPermissionGranted(true);
            showMessage(QStringLiteral("Microphone permission already granted!"), MessageKind::Plain, kShort);
            co_return;
        }
        const PermissionStatus result = co_await devices->permissions().request(Permission::microphone);
        say(QStringLiteral("Permission request result: ") + toString(result));
        if (!self)
            co_return;
        setPermissionGranted(result == PermissionStatus::granted);
        // denied invites a retry, permanentlyDenied opens the settings dialog with no note, and
        // any other status is shown by its name.
        switch (result) {
        case PermissionStatus::granted:
            showMessage(QStringLiteral("Microphone permission granted!"), MessageKind::Plain, kShort);
            break;
        case PermissionStatus::denied:
            showMessage(QStringLiteral("Microphone permission denied. Please try again."), MessageKind::Plain, kLong);
            break;
        case PermissionStatus::permanentlyDenied:
            Q_EMIT permissionSettingsRequested();
            break;
        default:
            showMessage(QStringLiteral("Permission status: ") + toString(result), MessageKind::Plain, kLong);
        }
    } catch (const std::exception &error) {
        const QString text = QStringLiteral("Error requesting permission: ") + reasonOf(error);
        say(text);
        if (self)
            showMessage(text, MessageKind::Plain, kLong);
    }
}

void VoiceRecordingScreenState::toggleRecording()
{
    _toggleRecording();
}

// The call check applies only to starting, so stopping during a call still works. m_toggling
// covers the whole permission path: request, half-second pause, re-check.
QCoro::Task<void> VoiceRecordingScreenState::_toggleRecording()
{
    say(QStringLiteral("Button tapped!"));
    say(QStringLiteral("_toggleRecording called"));
    // A tap while the permission is still being asked for is the same tap.
    if (m_toggling)
        co_return;
    if (!m_recording && m_call && m_call->callState() != CallState::idle) {
        showMessage(QStringLiteral("Recording is not available during a call"), MessageKind::Plain, kLong);
        co_return;
    }
    QPointer<VoiceRecordingScreenState> self(this);
    if (!m_permissionGranted) {
        // Without a clock the pause cannot be awaited, so the tap is ignored.
        if (!m_clock)
            co_return;
        m_toggling = true;
        say(QStringLiteral("No permission, requesting..."));
        co_await _requestPermission();
        if (!self)
            co_return;
        // What decides whether recording starts is the flag set by the fresh status check after
        // this pause, not the request's own result.
        co_await m_clock->clock().sleep(500ms);
        if (!self)
            co_return;
        co_await _checkPermission();
        if (!self)
            co_return;
        m_toggling = false;
        if (!m_permissionGranted) {
            say(QStringLiteral("Permission still not granted, cannot record"));
            co_return;
        }
    }
    if (m_recording) {
        say(QStringLiteral("Stopping recording..."));
        _stopRecording();
    } else {
        say(QStringLiteral("Starting recording..."));
        _startRecording();
    }
}

// Every failure, whether no devices, recorder or clock, no folder, or a refused start, ends in an
// Error note with the flag cleared. m_recordingPath is set only after the recorder has started.
void VoiceRecordingScreenState::_startRecording()
{
    say(QStringLiteral("_startRecording called"));
    try {
        if (!m_devices || !m_recorder || !m_clock)
            throw std::runtime_error("the recorder is not ready");
        const QString dir = m_devices->recordingsDir();
        if (!QDir().mkpath(dir))
            throw std::runtime_error(QString(QStringLiteral("could not create ") + dir).toStdString());
        // The user's recordings are theirs alone.
        QFile::setPermissions(dir, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        const QString path = recordingPath(dir, now(), m_recorder->fileExtension());
        say(QStringLiteral("Recording to: ") + path);
        if (!m_recorder->start(path))
            throw std::runtime_error(m_recorder->errorString().toStdString());
        m_recordingPath = path;
        m_recordedSeconds = 0;
        setRecording(true);
        say(QStringLiteral("Recording started at: ") + path);
        // Each tick adds a second and emits recordingChanged so QML sees recordedSeconds grow. The
        // callback captures this, which is why the timer is reset on stop, on failure and in the
        // destructor.
        m_recordingTimer = m_clock->clock().startPeriodic(1s, [this] {
            ++m_recordedSeconds;
            Q_EMIT recordingChanged();
        });
    } catch (const std::exception &error) {
        say(QStringLiteral("Error in _startRecording: ") + reasonOf(error));
        setRecording(false);
        showMessage(QStringLiteral("Could not start recording: ") + reasonOf(error), MessageKind::Error);
    }
}

// The timer stops first so the count freezes. An empty result from stop() drops the file. On
// success the path is kept for the save dialog's Save or Cancel.
void VoiceRecordingScreenState::_stopRecording()
{
    say(QStringLiteral("_stopRecording called"));
    m_recordingTimer.reset();
    try {
        say(QStringLiteral("Recording stopped"));
        const auto length = m_recorder ? m_recorder->stop() : std::nullopt;
        if (!length)
            throw std::runtime_error(
                    (m_recorder ? m_recorder->errorString() : QStringLiteral("no recorder")).toStdString());
        // What was recorded, to the nearest second.
        m_recordedSeconds = int((length->count() + 500) / 1000);
        say(QStringLiteral("Recording stopped, file saved at: ") + m_recordingPath.value_or(QString()));
        setRecording(false);
        say(QStringLiteral("Recording stopped, showing save dialog"));
        Q_EMIT saveDialogRequested();
    } catch (const std::exception &error) {
        say(QStringLiteral("Error in _stopRecording: ") + reasonOf(error));
        setRecording(false);
        dropRecordingFile();
        showMessage(QStringLiteral("Could not finish the recording: ") + reasonOf(error), MessageKind::Error);
    }
}

// A failure reported while not recording, for example after a stop, is ignored. Otherwise the
// partial file is deleted.
void VoiceRecordingScreenState::_onRecordingFailed(const QString &message)
{
    if (!m_recording)
        return;
    m_recordingTimer.reset();
    say(QStringLiteral("Error in _stopRecording: ") + message);
    setRecording(false);
    dropRecordingFile();
    showMessage(QStringLiteral("Recording failed: ") + message, MessageKind::Error);
}

void VoiceRecordingScreenState::_onCallChanged()
{
    // The call takes the microphone: the memo so far is kept and offered for saving.
    if (m_recording && m_call && m_call->callState() != CallState::idle) {
        say(QStringLiteral("Stopping recording..."));
        _stopRecording();
    }
}

// The id is the moment of saving in milliseconds, not the start moment in the file name. true
// means only that the save has begun; m_saving turns away a second Save until it ends.
bool VoiceRecordingScreenState::saveMemo(const QString &title)
{
    // No trimming: a title of blanks counts as written.
    if (title.isEmpty() || m_saving || !m_voice)
        return false;
    const LocalDateTime moment = now();
    VoiceMemo memo;
    memo.id = QString::number(moment.millisecondsSinceEpoch());
    memo.title = title;
    memo.filePath = m_recordingPath.value_or(QString());
    memo.createdAt = moment;
    memo.duration = m_recordedSeconds;
    _save(std::move(memo));
    return true;
}

// The title is copied before the memo is moved into addMemo, because the activity log needs it
// afterwards. On error the path stays, so Save can be retried or Cancel can delete the file. On
// success it is cleared, so a later discard cannot delete the saved file.
QCoro::Task<void> VoiceRecordingScreenState::_save(VoiceMemo memo)
{
    m_saving = true;
    QPointer<VoiceRecordingScreenState> self(this);
    const QString title = memo.title;
    const std::optional<QString> error = co_await m_voice->addMemo(std::move(memo));
    if (!self)
        co_return;
    m_saving = false;
    if (error) {
        showMessage(QStringLiteral("Could not save the voice memo: ") + *error, MessageKind::Error);
        co_return;
    }
    m_recordingPath.reset();
    if (m_activity)
        m_activity->recordVoiceMemo(title);
    Q_EMIT saveDialogCloseRequested();
    showMessage(QStringLiteral("Voice memo saved!"));
}

void VoiceRecordingScreenState::discardRecording()
{
    dropRecordingFile();
}

// An empty or absent path deletes nothing, and the path is cleared either way.
void VoiceRecordingScreenState::dropRecordingFile()
{
    if (m_recordingPath && !m_recordingPath->isEmpty())
        QFile::remove(*m_recordingPath);
    m_recordingPath.reset();
}

// One flag serves the whole list: while anything plays, any card's button pauses it, even with
// another memo's id, and nothing new starts. A pause keeps m_playbackTitle.
void VoiceRecordingScreenState::playMemo(const QString &id)
{
    if (m_playing) {
        if (m_player)
            m_player->pause();
        setPlaying(false);
        return;
    }
    if (!m_voice || !m_player)
        return;
    const auto &all = m_voice->memos();
    const auto memo = std::find_if(all.begin(), all.end(), [&](const VoiceMemo &m) { return m.id == id; });
    if (memo == all.end())
        return;
    if (memo->filePath.isEmpty() || !QFileInfo(memo->filePath).isFile()) {
        showMessage(QStringLiteral("Audio file not found: ") + memo->title, MessageKind::Plain, kLong);
        return;
    }
    const QString title = memo->title;
    try {
        // The previous file is stopped first. The title is set before play() so a completion
        // reported for this playback finds it.
        m_player->stop();
        m_playbackTitle = title;
        m_player->play(memo->filePath);
        setPlaying(true);
        showMessage(QStringLiteral("Playing: ") + title, MessageKind::Plain, kShort);
    } catch (const std::exception &error) {
        _onPlaybackFailed(reasonOf(error));
    }
}

void VoiceRecordingScreenState::_onPlaybackFinished()
{
    // Each playback reports its own end once.
    if (!m_playbackTitle)
        return;
    // Exchanging the title with nullopt makes a repeated report for the same playback return
    // early.
    const QString title = *std::exchange(m_playbackTitle, std::nullopt);
    setPlaying(false);
    showMessage(QStringLiteral("Finished playing: ") + title, MessageKind::Plain, kShort);
}

void VoiceRecordingScreenState::_onPlaybackFailed(const QString &message)
{
    say(QStringLiteral("Error playing memo: ") + message);
    m_playbackTitle.reset();
    setPlaying(false);
    showMessage(QStringLiteral("Error playing audio: ") + message, MessageKind::Plain, kLong);
}

void VoiceRecordingScreenState::deleteMemo(const QString &id)
{
    if (!m_voice)
        return;
    m_voice->deleteMemo(id);
    // The note shows without checking the result of the service's deleteMemo.
    showMessage(QStringLiteral("Memo deleted"));
}

// Each setter emits only on a real change, so the repeated setRecording(false) calls in the
// failure paths notify QML once.
void VoiceRecordingScreenState::setRecording(bool recording)
{
    if (m_recording == recording)
        return;
    m_recording = recording;
    Q_EMIT recordingChanged();
}

void VoiceRecordingScreenState::setPermissionGranted(bool granted)
{
    if (m_permissionGranted == granted)
        return;
    m_permissionGranted = granted;
    Q_EMIT permissionChanged();
}

void VoiceRecordingScreenState::setPlaying(bool playing)
{
    if (m_playing == playing)
        return;
    m_playing = playing;
    Q_EMIT playingChanged();
}

} // namespace vovedi

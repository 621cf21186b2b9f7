#pragma once

// The voice memo tab's own state: the microphone permission, the recording in progress, the
// memo list with one playing flag for all of it, and the dialogs' outcomes. Its log lines go
// to the standard output.
//
// A recording is real: the default microphone is written to a file in the recordings folder
// while the recording flag is set. Cancelling the save dialog deletes that file; deleting a
// memo leaves it. The voice call and a recording never share the microphone: a call that
// starts ends the recording (its save dialog then waits), and no recording starts during one.

#include "core/clock.h"
#include "platform/audio_player.h"
#include "platform/audio_recorder.h"
#include "platform/permission_service.h"
#include "screens/screen_clock.h"
#include "screens/screen_state.h"
#include "services/activity/activity_service.h"
#include "screens/voice/memo_devices.h"
#include "services/call/call_service.h"
#include "services/voice/voice_service.h"

#include <QCoroTask>
#include <QPointer>
#include <QQmlParserStatus>
#include <QVariantList>
#include <QtQmlIntegration>

#include <memory>
#include <optional>

namespace vovedi {

class VoiceRecordingScreenState : public vovedi::ScreenState, public QQmlParserStatus {
    Q_OBJECT
    QML_ELEMENT
    Q_INTERFACES(QQmlParserStatus)
    Q_PROPERTY(vovedi::VoiceService *voice READ voice WRITE setVoice NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ActivityService *activity READ activity WRITE setActivity NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::CallService *call READ call WRITE setCall NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::MemoDevices *devices READ devices WRITE setDevices NOTIFY servicesChanged)
    Q_PROPERTY(vovedi::ScreenClock *clock READ clock WRITE setClock NOTIFY servicesChanged)
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(int recordedSeconds READ recordedSeconds NOTIFY recordingChanged)
    Q_PROPERTY(bool permissionGranted READ permissionGranted NOTIFY permissionChanged)
    Q_PROPERTY(bool playing READ playing NOTIFY playingChanged)
    // One entry per memo, newest first: {id, title, detail}.
    Q_PROPERTY(QVariantList memos READ memos NOTIFY viewChanged)
    Q_PROPERTY(int memoCount READ memoCount NOTIFY viewChanged)
public:
    explicit VoiceRecordingScreenState(QObject *parent = nullptr);
    ~VoiceRecordingScreenState() override;

    [[nodiscard]] VoiceService *voice() const { return m_voice; }
    void setVoice(VoiceService *voice);
    [[nodiscard]] ActivityService *activity() const { return m_activity; }
    void setActivity(ActivityService *activity);
    [[nodiscard]] CallService *call() const { return m_call; }
    void setCall(CallService *call);
    [[nodiscard]] MemoDevices *devices() const { return m_devices; }
    void setDevices(MemoDevices *devices);
    [[nodiscard]] ScreenClock *clock() const { return m_clock; }
    void setClock(ScreenClock *clock);

    [[nodiscard]] bool recording() const { return m_recording; }
    [[nodiscard]] int recordedSeconds() const { return m_recordedSeconds; }
    [[nodiscard]] bool permissionGranted() const { return m_permissionGranted; }
    [[nodiscard]] bool playing() const { return m_playing; }
    [[nodiscard]] QVariantList memos() const;
    [[nodiscard]] int memoCount() const;

    // The start/stop button.
    Q_INVOKABLE void toggleRecording();
    // The save dialog's Save: false, doing nothing, for an empty title (the dialog stays).
    Q_INVOKABLE bool saveMemo(const QString &title);
    // The save dialog's Cancel: the recording is deleted.
    Q_INVOKABLE void discardRecording();
    // A card's play or pause button.
    Q_INVOKABLE void playMemo(const QString &id);
    // The delete dialog's Delete; the audio file stays.
    Q_INVOKABLE void deleteMemo(const QString &id);
    // "Request" in the settings dialog.
    Q_INVOKABLE void requestPermission();
    // "Open Settings" in the permission dialog.
    Q_INVOKABLE void openAppSettings();
    Q_INVOKABLE void checkPermission();

    // "Today", "Yesterday", "3 days ago" or "3/7/2026", by whole 24-hour periods before now.
    [[nodiscard]] static QString memoAge(LocalDateTime createdAt, LocalDateTime now);
    // Where a recording started at `now` is written.
    [[nodiscard]] static QString recordingPath(const QString &dir, LocalDateTime now, const QString &extension);

    void classBegin() override { }
    // The screen starts: "Initializing recording" and the permission check.
    void componentComplete() override;

    // The application came back to the foreground (or left it).
    void onApplicationStateChanged(Qt::ApplicationState state);

Q_SIGNALS:
    void servicesChanged();
    void recordingChanged();
    void permissionChanged();
    void playingChanged();
    void saveDialogRequested();
    void saveDialogCloseRequested();
    void permissionSettingsRequested();

private:
    QCoro::Task<void> _toggleRecording();
    QCoro::Task<void> _checkPermission();
    QCoro::Task<void> _requestPermission();
    void _startRecording();
    void _stopRecording();
    QCoro::Task<void> _save(VoiceMemo memo);
    void _onRecordingFailed(const QString &message);
    void _onPlaybackFinished();
    void _onPlaybackFailed(const QString &message);
    void _onCallChanged();
    void setRecording(bool recording);
    void setPermissionGranted(bool granted);
    void setPlaying(bool playing);
    void dropRecordingFile();
    [[nodiscard]] LocalDateTime now() const;

    QPointer<VoiceService> m_voice;
    QPointer<ActivityService> m_activity;
    QPointer<CallService> m_call;
    QPointer<MemoDevices> m_devices;
    QPointer<ScreenClock> m_clock;
    std::unique_ptr<AudioRecorder> m_recorder;
    std::unique_ptr<AudioPlayer> m_player;
    std::unique_ptr<Timer> m_recordingTimer;

    bool m_started = false;
    bool m_toggling = false;
    bool m_saving = false;
    bool m_recording = false;
    bool m_permissionGranted = false;
    bool m_playing = false;
    std::optional<QString> m_recordingPath;
    int m_recordedSeconds = 0;
    // The title of the playback whose completion is still to be reported.
    std::optional<QString> m_playbackTitle;
};

} // namespace vovedi

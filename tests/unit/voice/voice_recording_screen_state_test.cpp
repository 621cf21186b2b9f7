// The voice memo screen's state with a recorder and a player that touch no sound device, on
// a manual clock: recording, the save dialog's outcomes, playback, the permission flow, and
// a call taking the microphone.

#include "core/manual_clock.h"
#include "core/preference_store.h"
#include "core/random_source.h"
#include "screens/voice/voice_recording_screen_state.h"
#include "services/activity/activity_service.h"
#include "services/call/call_service.h"
#include "services/voice/voice_service.h"

#include "coro.h"
#include "fake_audio_devices.h"
#include "fake_permission_service.h"
#include "fake_speech.h"
#include "scripted_reply_engine.h"
#include "qt_printers.h"
#include "temp_data.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace vovedi;
using namespace std::chrono_literals;
using Kind = ScreenState::MessageKind;

namespace {

// One message-bar emission flattened into plain values so that whole lists of them can be compared
// with EXPECT_EQ; the defaulted == compares text, kind and duration together.
struct Shown {
    QString text;
    Kind kind;
    int durationMs;
    bool operator==(const Shown &) const = default;
};

// GoogleTest finds this overload by argument-dependent lookup and uses it to print a Shown in
// failure output; the kind is printed as its integer value.
void PrintTo(const Shown &shown, std::ostream *out)
{
    *out << shown.text.toStdString() << " (" << int(shown.kind) << ", " << shown.durationMs << " ms)";
}

// Wires the screen state to real voice and activity services over a temporary preference store, a
// manual clock and fake audio devices, so every test drives time and device outcomes by hand.
class VoiceScreenFixture : public ::testing::Test {
protected:
    // componentComplete comes after every setter, as it would once QML has set the properties; the
    // expected log in TheLogLinesGoToTheStandardOutput shows that it starts the microphone
    // permission check.
    VoiceScreenFixture()
    {
        state.setVoice(&voice);
        state.setActivity(&activity);
        state.setClock(&screenClock);
        state.setDevices(&devices);
        state.componentComplete();
    }

    // Everything shown in the message bar so far, taken out.
    QList<Shown> takeMessages()
    {
        // Each spy entry holds the message signal's arguments in order (text, kind, duration).
        // Clearing the spy means each call returns only what was shown since the previous call,
        // which is why a test sometimes calls it just to drop earlier messages.
        QList<Shown> shown;
        for (const QList<QVariant> &args : std::as_const(messages))
            shown.push_back({args.at(0).toString(), args.at(1).value<Kind>(), args.at(2).toInt()});
        messages.clear();
        return shown;
    }
    // Records for `length`, ending at the save dialog.
    void record(std::chrono::milliseconds length)
    {
        // The first toggle starts the recording. Advancing the manual clock lengthens it, because
        // the fake recorder reads that clock. The second toggle stops it and asks for the save
        // dialog. An ASSERT inside a void helper only returns from the helper, and the calling
        // test carries on.
        state.toggleRecording();
        ASSERT_TRUE(state.recording());
        clock.advance(length);
        state.toggleRecording();
        ASSERT_FALSE(state.recording());
    }
    // Lets the store's writes finish and their waiters resume.
    void settle() { store.flush(); }

    // Members are built in declaration order, and the store, devices and services below use data,
    // clock and permissions, so these must stay declared above them.
    test::TempData data;
    PreferenceStore store {data.file(QStringLiteral("prefs"))};
    ManualClock clock;
    ScreenClock screenClock {clock};
    test::FakePermissionService permissions;
    // Observers only: each factory hands ownership of its fake to the caller through the
    // unique_ptr, and keeps a raw pointer here to the last fake it made so tests can script and
    // inspect it.
    test::FakeAudioRecorder *recorder = nullptr;
    test::FakeAudioPlayer *player = nullptr;
    const QString recordingsDir = data.file(QStringLiteral("documents/recordings"));
    MemoDevices devices {permissions, recordingsDir,
            [this] {
                auto made = std::make_unique<test::FakeAudioRecorder>(clock);
                recorder = made.get();
                return made;
            },
            [this] {
                auto made = std::make_unique<test::FakeAudioPlayer>();
                player = made.get();
                return made;
            }};
    VoiceService voice {store};
    ActivityService activity {store, clock};
    VoiceRecordingScreenState state;
    // The spies are members, so they exist before the constructor body runs; any signal emitted
    // during componentComplete is therefore recorded.
    QSignalSpy messages {&state, &ScreenState::message};
    QSignalSpy saveDialogs {&state, &VoiceRecordingScreenState::saveDialogRequested};
    QSignalSpy dialogCloses {&state, &VoiceRecordingScreenState::saveDialogCloseRequested};
};

} // namespace

TEST_F(VoiceScreenFixture, ARecordingIsSavedWithItsTitleLengthAndFile)
{
    ASSERT_TRUE(state.permissionGranted());
    const LocalDateTime startedAt = clock.now();
    // 7.2 s of recording gives recordedSeconds 7: only whole seconds count, and the 200 ms are
    // dropped.
    record(7s + 200ms);
    // The file name carries the start time in milliseconds, not the stop time, so it was captured
    // before record moved the clock.
    const QString expectedPath = recordingsDir + QStringLiteral("/voice_memo_")
            + QString::number(startedAt.millisecondsSinceEpoch()) + QStringLiteral(".opus");
    EXPECT_EQ(recorder->path, expectedPath);
    EXPECT_TRUE(QFileInfo::exists(expectedPath));
    // 0x0077 masks every group and other bit of QFileDevice::Permissions, so the directory must
    // grant nothing beyond its owner.
    EXPECT_EQ(QFileInfo(recordingsDir).permissions().toInt() & 0x0077, 0) << "only the user reaches the recordings";
    EXPECT_EQ(state.recordedSeconds(), 7);
    EXPECT_EQ(saveDialogs.size(), 1);

    // An empty title keeps the dialog open and saves nothing.
    EXPECT_FALSE(state.saveMemo(QString()));
    // Settling before checking means a pending write would already show up in the memo list.
    settle();
    EXPECT_TRUE(voice.memos().isEmpty());
    EXPECT_EQ(dialogCloses.size(), 0);

    EXPECT_TRUE(state.saveMemo(QStringLiteral("Evening walk")));
    // The message and the dialog close wait for the store write, so neither appears until settle
    // lets the write finish.
    EXPECT_TRUE(takeMessages().isEmpty()) << "nothing is said before the save has finished";
    settle();
    EXPECT_EQ(dialogCloses.size(), 1);
    EXPECT_EQ(takeMessages(), QList<Shown>({{QStringLiteral("Voice memo saved!"), Kind::Plain, 4000}}));
    ASSERT_EQ(voice.memos().size(), 1);
    const VoiceMemo &memo = voice.memos().first();
    EXPECT_EQ(memo.title, QStringLiteral("Evening walk"));
    EXPECT_EQ(memo.filePath, expectedPath);
    EXPECT_EQ(memo.duration, 7);
    // The id is the clock time at save; the clock has not moved since record stopped, so it equals
    // the stop time, 7.2 s after startedAt.
    EXPECT_EQ(memo.id, QString::number(clock.now().millisecondsSinceEpoch()));
    // The card's detail joins the whole-second duration with memoAge of the creation time, here
    // under 24 h, hence "Today".
    EXPECT_EQ(state.memos().first().toMap().value(QStringLiteral("detail")).toString(),
            QStringLiteral("7 seconds • Today"));
    ASSERT_EQ(activity.activities().size(), 1);
    EXPECT_EQ(activity.activities().first().type, QStringLiteral("voice"));
    EXPECT_EQ(activity.activities().first().description, QStringLiteral("Evening walk"));

    // Deleting the memo leaves its recording.
    state.deleteMemo(memo.id);
    EXPECT_TRUE(voice.memos().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(expectedPath));
    EXPECT_EQ(takeMessages(), QList<Shown>({{QStringLiteral("Memo deleted"), Kind::Plain, 4000}}));
}

TEST_F(VoiceScreenFixture, CancellingTheSaveDialogDeletesTheRecordingAndTheNextStartsAfresh)
{
    record(3s);
    const QString first = recorder->path;
    // Discarding removes the file only once the store work settles; afterwards no memo exists.
    state.discardRecording();
    settle();
    EXPECT_FALSE(QFileInfo::exists(first));
    EXPECT_TRUE(voice.memos().isEmpty());

    // Moving the clock 1 s gives the next recording a different millisecond stamp and so a new
    // path; recordedSeconds restarts at 0 and then follows the clock.
    clock.advance(1s);
    state.toggleRecording();
    EXPECT_NE(recorder->path, first);
    EXPECT_EQ(state.recordedSeconds(), 0);
    clock.advance(2s);
    EXPECT_EQ(state.recordedSeconds(), 2);
}

TEST_F(VoiceScreenFixture, TheLogLinesGoToTheStandardOutput)
{
    // Two componentComplete calls appear here, one on the fixture's state and one on fresh, yet
    // the expected text holds a single initialization block. fresh has no activity service, so
    // recording and stopping must work without one.
    testing::internal::CaptureStdout();
    state.componentComplete();
    VoiceRecordingScreenState fresh;
    fresh.setVoice(&voice);
    fresh.setClock(&screenClock);
    fresh.setDevices(&devices);
    fresh.componentComplete();
    fresh.toggleRecording();
    const QString path = recorder->path;
    fresh.toggleRecording();
    const QString out = QString::fromStdString(testing::internal::GetCapturedStdout());
    // QString::arg replaces every %1, so all three occurrences must be the same recorder path.
    const QString expected = QStringLiteral(
            "Initializing recording\n"
            "Checking microphone permission...\n"
            "Permission status: PermissionStatus.granted\n"
            "Button tapped!\n"
            "_toggleRecording called\n"
            "Starting recording...\n"
            "_startRecording called\n"
            "Recording to: %1\n"
            "Recording started at: %1\n"
            "Button tapped!\n"
            "_toggleRecording called\n"
            "Stopping recording...\n"
            "_stopRecording called\n"
            "Recording stopped\n"
            "Recording stopped, file saved at: %1\n"
            "Recording stopped, showing save dialog\n")
                                     .arg(path);
    EXPECT_EQ(out, expected);
}

TEST_F(VoiceScreenFixture, AFailedRecordingShowsAnErrorAndSavesNoMemo)
{
    // failStart makes the next start fail: recording stays off, and the reason is shown as an
    // Error for 4000 ms.
    recorder->failStart = QStringLiteral("No microphone available");
    state.toggleRecording();
    EXPECT_FALSE(state.recording());
    EXPECT_EQ(takeMessages(),
            QList<Shown>({{QStringLiteral("Could not start recording: No microphone available"), Kind::Error, 4000}}));

    recorder->failStart.clear();
    state.toggleRecording();
    const QString path = recorder->path;
    // A recording that breaks off mid-way loses its partial file, and advancing the clock
    // afterwards shows that no save dialog appears later.
    recorder->breakOff(QStringLiteral("the audio input stopped"));
    EXPECT_FALSE(state.recording());
    EXPECT_FALSE(QFileInfo::exists(path));
    EXPECT_EQ(takeMessages(),
            QList<Shown>({{QStringLiteral("Recording failed: the audio input stopped"), Kind::Error, 4000}}));
    clock.advance(5s);
    EXPECT_EQ(saveDialogs.size(), 0);

    state.toggleRecording();
    // failStop is set after the start, so only the stop fails: the file is removed and no dialog
    // opens.
    recorder->failStop = QStringLiteral("disk full");
    state.toggleRecording();
    EXPECT_FALSE(QFileInfo::exists(recorder->path));
    EXPECT_EQ(saveDialogs.size(), 0);
    EXPECT_EQ(takeMessages(),
            QList<Shown>({{QStringLiteral("Could not finish the recording: disk full"), Kind::Error, 4000}}));
}

TEST_F(VoiceScreenFixture, AFailedSaveKeepsTheDialogAndSaysWhyOnRed)
{
    // A store under /proc can create no file, so its writes fail. The state is switched to a
    // service over it after componentComplete.
    PreferenceStore broken(QStringLiteral("/proc/vovedi-no-such-dir/prefs.sqlite"));
    VoiceService unsaved(broken);
    state.setVoice(&unsaved);
    record(2s);
    state.saveMemo(QStringLiteral("Lost"));
    // The save waits on the broken store, so that store is flushed, not the fixture's.
    broken.flush();
    const QList<Shown> shown = takeMessages();
    ASSERT_EQ(shown.size(), 1);
    EXPECT_TRUE(shown.first().text.startsWith(QStringLiteral("Could not save the voice memo: ")));
    EXPECT_EQ(shown.first().kind, Kind::Error);
    EXPECT_EQ(dialogCloses.size(), 0);
    EXPECT_TRUE(QFileInfo::exists(recorder->path)) << "the recording waits for another try";
    // The activity entry is only added after a successful save.
    EXPECT_TRUE(activity.activities().isEmpty());
}

TEST_F(VoiceScreenFixture, OnePlayingFlagForEveryCard)
{
    record(2s);
    state.saveMemo(QStringLiteral("Kept"));
    settle();
    const QString kept = voice.memos().first().id;
    // A memo whose file does not exist, added straight through the service; the following
    // takeMessages drops the save message of the first memo.
    VoiceMemo gone {QStringLiteral("1"), QStringLiteral("Gone"), recordingsDir + QStringLiteral("/missing.opus"),
            clock.now() - 1h, 4, std::nullopt};
    test::run(voice.addMemo(gone));
    takeMessages();

    // A missing file shows a plain 3000 ms message and starts nothing.
    state.playMemo(QStringLiteral("1"));
    EXPECT_EQ(takeMessages(), QList<Shown>({{QStringLiteral("Audio file not found: Gone"), Kind::Plain, 3000}}));
    EXPECT_FALSE(state.playing());

    state.playMemo(kept);
    EXPECT_TRUE(state.playing());
    EXPECT_EQ(player->played, QStringList({voice.memos().first().filePath}));
    EXPECT_EQ(takeMessages(), QList<Shown>({{QStringLiteral("Playing: Kept"), Kind::Plain, 2000}}));
    // Any card's button pauses while something plays.
    state.playMemo(QStringLiteral("1"));
    EXPECT_FALSE(state.playing());
    EXPECT_EQ(player->pauses, 1);

    state.playMemo(kept);
    // A second finish report after the first adds no message: only one "Finished playing" follows
    // the "Playing" line.
    player->finish();
    player->finish(); // reported once
    EXPECT_FALSE(state.playing());
    EXPECT_EQ(takeMessages(),
            QList<Shown>({{QStringLiteral("Playing: Kept"), Kind::Plain, 2000},
                    {QStringLiteral("Finished playing: Kept"), Kind::Plain, 2000}}));

    testing::internal::CaptureStdout();
    state.playMemo(kept);
    // A player error ends playback, prints its reason on standard output, and shows a plain 3000
    // ms message.
    player->fail(QStringLiteral("no decoder"));
    EXPECT_EQ(QString::fromStdString(testing::internal::GetCapturedStdout()),
            QStringLiteral("Error playing memo: no decoder\n"));
    EXPECT_FALSE(state.playing());
    EXPECT_EQ(takeMessages().last(), (Shown {QStringLiteral("Error playing audio: no decoder"), Kind::Plain, 3000}));
}

TEST(VoiceMemoAge, CountsWhole24HourPeriods)
{
    // Every boundary sits on an exact multiple of 24 h, and from 7 days on the age becomes a
    // month/day/year date: 7×24 h before 10 March 09:00 is 3 March, so "3/3/2026". A time up to 24
    // h in the future still reads "Today", while 48 h ahead prints its own date, 3/12/2026.
    const LocalDateTime now = *LocalDateTime::fromLocalFields(2026, 3, 10, 9, 0);
    const struct {
        std::chrono::microseconds ago;
        const char *text;
    } cases[] = {
            {0us, "Today"},
            {24h - 1us, "Today"},
            {24h, "Yesterday"},
            {48h - 1us, "Yesterday"},
            {48h, "2 days ago"},
            {7 * 24h - 1us, "6 days ago"},
            {7 * 24h, "3/3/2026"},
            {-(24h - 1us), "Today"}, // a clock set back
            {-48h, "3/12/2026"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(VoiceRecordingScreenState::memoAge(now - c.ago, now), QString::fromUtf8(c.text)) << c.text;
}

TEST_F(VoiceScreenFixture, PermissionFlow)
{
    struct Case {
        PermissionStatus answer;
        Shown shown; // empty text: the settings dialog opens instead
    };
    // restricted has no wording of its own and shows the status's printed name. permanentlyDenied
    // shows nothing and asks for the system settings instead.
    const Case cases[] = {
            {PermissionStatus::granted, {QStringLiteral("Microphone permission already granted!"), Kind::Plain, 2000}},
            {PermissionStatus::denied,
                    {QStringLiteral("Microphone permission denied. Please try again."), Kind::Plain, 3000}},
            {PermissionStatus::restricted,
                    {QStringLiteral("Permission status: PermissionStatus.restricted"), Kind::Plain, 3000}},
            {PermissionStatus::permanentlyDenied, {}},
    };
    QSignalSpy settings(&state, &VoiceRecordingScreenState::permissionSettingsRequested);
    for (const Case &c : cases) {
        SCOPED_TRACE(toString(c.answer).toStdString());
        permissions.microphone = c.answer;
        // Clearing per case makes settings.size() count only this case's request.
        settings.clear();
        state.requestPermission();
        EXPECT_EQ(state.permissionGranted(), c.answer == PermissionStatus::granted);
        if (c.shown.text.isEmpty()) {
            EXPECT_TRUE(takeMessages().isEmpty());
            EXPECT_EQ(settings.size(), 1);
        } else {
            EXPECT_EQ(takeMessages(), QList<Shown>({c.shown}));
        }
    }

    // Back in the foreground after the user changed it in the system settings.
    permissions.microphone = PermissionStatus::granted;
    // The permission is checked again only on becoming active: the denial set while inactive takes
    // effect at the next ApplicationActive.
    state.onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_TRUE(state.permissionGranted());
    permissions.microphone = PermissionStatus::denied;
    state.onApplicationStateChanged(Qt::ApplicationInactive);
    EXPECT_TRUE(state.permissionGranted());
    state.onApplicationStateChanged(Qt::ApplicationActive);
    EXPECT_FALSE(state.permissionGranted());
}

TEST_F(VoiceScreenFixture, WithoutPermissionTheFirstTapAsksWaitsHalfASecondAndChecksAgain)
{
    permissions.microphone = PermissionStatus::denied;
    state.checkPermission();
    ASSERT_FALSE(state.permissionGranted());

    // The tap asks at once, shows one message for the denial, and checks again exactly 500 ms
    // later: 499 ms does nothing, and the next 1 ms triggers the check.
    state.toggleRecording();
    EXPECT_EQ(takeMessages().size(), 1); // denied
    clock.advance(499ms);
    EXPECT_FALSE(state.recording());
    clock.advance(1ms);
    EXPECT_FALSE(state.recording()); // still denied: nothing starts
    EXPECT_EQ(recorder->starts, 0);

    // The second check reads the status at the moment it fires, so a grant made during the wait
    // starts the recording.
    state.toggleRecording();
    permissions.microphone = PermissionStatus::granted; // the user allowed it meanwhile
    clock.advance(500ms);
    EXPECT_TRUE(state.recording());
}

TEST_F(VoiceScreenFixture, ACallAndAMemoNeverShareTheMicrophone)
{
    SystemRandom random;
    test::FakeSpeechRecognizer recognizer;
    test::ScriptedReplyEngine replies;
    // A CallService over fakes, sharing the fixture's store and clock; the state learns of it
    // after componentComplete.
    CallService call(CallService::Dependencies {
            store, clock, random, recognizer, std::make_unique<test::FakeTextToSpeech>(), replies});
    state.setCall(&call);

    state.toggleRecording();
    clock.advance(4s);
    // Starting a call stops the recording and keeps its 4 s for the save dialog.
    call.startCall();
    EXPECT_FALSE(state.recording());
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(saveDialogs.size(), 1) << "the memo so far waits in the save dialog";
    EXPECT_EQ(state.recordedSeconds(), 4);

    state.discardRecording();
    // While the call runs, a tap refuses to record and shows a plain 3000 ms message.
    state.toggleRecording();
    EXPECT_FALSE(state.recording());
    EXPECT_EQ(takeMessages(),
            QList<Shown>({{QStringLiteral("Recording is not available during a call"), Kind::Plain, 3000}}));
}

import QtQuick
import QtTest
import Vovedi
import VovediTest

// The voice memo tab offscreen, with a recorder and a player that touch no sound device.
TestCase {
    id: testCase
    name: "VoiceRecordingScreen"
    when: windowShown
    visible: true
    width: 480
    height: 800

    Component {
        id: screenComponent
        VoiceRecordingScreen {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: messages
        signalName: "message"
    }

    function init() {
        TestPlatform.setMicrophonePermission("granted");
        TestPlatform.clearVoiceMemos();
    }

    function openScreen() {
        const screen = createTemporaryObject(screenComponent, testCase);
        verify(screen);
        messages.clear();
        messages.target = findChild(screen, "voiceState");
        return screen;
    }

    function allCardsIn(item) {
        let found = String(item.objectName).startsWith("memoCard_") ? [item] : [];
        const children = item.children || [];
        for (let i = 0; i < children.length; ++i)
            found = found.concat(allCardsIn(children[i]));
        return found;
    }

    function memoCards(screen) {
        return allCardsIn(findChild(screen, "memoList").contentItem).sort((a, b) => a.y - b.y);
    }

    // Records for `ms` of virtual time and leaves the save dialog open.
    function record(screen, ms) {
        const button = findChild(screen, "recordButton");
        mouseClick(button);
        compare(findChild(screen, "recordingHeading").text, "Recording...");
        compare(button.text, "Stop Recording");
        TestPlatform.advance(ms);
        mouseClick(button);
        const dialog = findChild(screen, "saveDialog");
        tryCompare(dialog, "opened", true);
        return dialog;
    }

    function type(item, text) {
        mouseClick(item);
        tryCompare(item, "activeFocus", true);
        for (const character of text)
            keyClick(character);
    }

    function test_cancelDeletesTheRecordingAndAnEmptyTitleKeepsTheDialog() {
        const screen = openScreen();
        verify(findChild(screen, "memosEmpty").visible);
        const dialog = record(screen, 3000);
        const path = TestPlatform.lastRecordingPath();
        verify(TestPlatform.fileExists(path));
        compare(findChild(screen, "recordingHeading").text, "Voice Memos");

        mouseClick(findChild(screen, "saveDialogConfirm"));
        TestPlatform.settleStore();
        wait(50);
        verify(dialog.opened, "an empty title keeps the dialog");

        mouseClick(findChild(screen, "saveDialogCancel"));
        tryCompare(dialog, "opened", false);
        verify(!TestPlatform.fileExists(path), "the cancelled recording is gone");
        verify(findChild(screen, "memosEmpty").visible);
        compare(messages.count, 0);
    }

    function test_savedMemosAreListedWithTheirAges() {
        const screen = openScreen();
        const dialog = record(screen, 7000);
        type(findChild(screen, "memoTitleField"), "Walk");
        mouseClick(findChild(screen, "saveDialogConfirm"));
        TestPlatform.settleStore();
        tryCompare(dialog, "opened", false);
        compare(messages.signalArguments[messages.count - 1][0], "Voice memo saved!");

        const day = 24 * 3600 * 1000;
        TestPlatform.addVoiceMemo("Last week", 7 * day, "");
        TestPlatform.addVoiceMemo("Six days", 7 * day - 1, "");
        TestPlatform.addVoiceMemo("Yesterday", day, "");
        TestPlatform.addVoiceMemo("Earlier today", day - 1, "");
        tryVerify(() => memoCards(screen).length === 5, 5000);
        const texts = memoCards(screen).map(card => findChild(card, "memoDetail").text);
        compare(texts.slice(0, 4), ["7 seconds • Today", "5 seconds • Today", "5 seconds • Yesterday",
                                    "5 seconds • 6 days ago"]);
        verify(/^5 seconds • \d+\/\d+\/\d{4}$/.test(texts[4]), texts[4]);
    }

    function test_onePlayingFlagForEveryCard() {
        const screen = openScreen();
        const dialog = record(screen, 2000);
        type(findChild(screen, "memoTitleField"), "Mine");
        mouseClick(findChild(screen, "saveDialogConfirm"));
        TestPlatform.settleStore();
        tryCompare(dialog, "opened", false);
        TestPlatform.addVoiceMemo("Older", 3600 * 1000, TestPlatform.lastRecordingPath());
        tryVerify(() => memoCards(screen).length === 2, 5000);

        const icons = () => memoCards(screen).map(card => findChild(card, "playButton").iconName);
        findChild(memoCards(screen)[1], "playButton").clicked();
        compare(icons(), ["pause", "pause"]);
        compare(messages.signalArguments[messages.count - 1][0], "Playing: Older");
        findChild(memoCards(screen)[0], "playButton").clicked();
        compare(icons(), ["play_arrow", "play_arrow"]);

        findChild(memoCards(screen)[0], "playButton").clicked();
        compare(icons(), ["pause", "pause"]);
        TestPlatform.finishPlayback();
        compare(icons(), ["play_arrow", "play_arrow"]);
        compare(messages.signalArguments[messages.count - 1][0], "Finished playing: Mine");
    }

    function test_deniedPermissionAsksAndDoesNotRecord() {
        TestPlatform.setMicrophonePermission("denied");
        const screen = openScreen();
        mouseClick(findChild(screen, "recordButton"));
        compare(messages.signalArguments[messages.count - 1][0], "Microphone permission denied. Please try again.");
        TestPlatform.advance(500);
        compare(findChild(screen, "recordButton").text, "Start Recording");

        mouseClick(findChild(screen, "voiceSettingsButton"));
        const settings = findChild(screen, "settingsDialog");
        tryCompare(settings, "opened", true);
        compare(findChild(screen, "permissionText").text, "Not granted");
        TestPlatform.setMicrophonePermission("permanentlyDenied");
        mouseClick(findChild(screen, "requestPermissionButton"));
        tryCompare(settings, "opened", false);
        tryCompare(findChild(screen, "permissionDialog"), "opened", true);
    }
}

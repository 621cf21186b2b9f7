import QtQuick
import QtTest
import Vovedi
import VovediTest

// The settings screen as a person uses it: the theme switch, the PIN change dialog, and the
// keys of the outside services that are never shown back.
TestCase {
    id: testCase
    name: "SettingsScreen"
    when: windowShown
    visible: true
    width: 480
    height: 2000

    Component {
        id: screenComponent
        SettingsScreen {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: messages
        signalName: "message"
    }

    function initTestCase() {
        TestPlatform.setPin("1234");
        tryVerify(() => !AuthService.isFirstTime, 5000, "the PIN is stored");
    }

    // Clicks and waits for the message the click leads to.
    function clickForMessage(item) {
        messages.clear();
        mouseClick(item);
        return lastMessage();
    }

    function openScreen() {
        const screen = createTemporaryObject(screenComponent, testCase);
        verify(screen);
        messages.clear();
        messages.target = findChild(screen, "settingsState");
        return screen;
    }

    function type(item, text) {
        mouseClick(item);
        tryCompare(item, "activeFocus", true);
        for (const character of text)
            keyClick(character);
    }

    function lastMessage() {
        tryVerify(() => messages.count > 0, 5000, "a message was shown");
        return messages.signalArguments[messages.count - 1];
    }

    function test_switchTogglesTheWholeApplicationsLook() {
        const screen = openScreen();
        const wasDark = ThemeProvider.themeMode === 2;
        const themeSwitch = findChild(screen, "themeSwitch");
        compare(themeSwitch.checked, wasDark);
        compare(findChild(screen, "themeRowSubtitle").text, wasDark ? "Dark Mode" : "Light Mode");

        const switched = clickForMessage(themeSwitch);
        compare(switched[0], wasDark ? "Switched to Light Mode" : "Switched to Dark Mode");
        compare(switched[1], ScreenState.Success);
        compare(switched[2], 2000);
        compare(Theme.dark, !wasDark);
        compare(themeSwitch.checked, !wasDark);
        compare(findChild(screen, "themeRowSubtitle").text, wasDark ? "Light Mode" : "Dark Mode");

        mouseClick(themeSwitch);
        compare(Theme.dark, wasDark);
    }

    function test_pinDialogChecksKeepItOpenUntilTheChangeIsStored() {
        const screen = openScreen();
        mouseClick(findChild(screen, "changePinRow"));
        const dialog = findChild(screen, "changePinDialog");
        tryCompare(dialog, "opened", true);
        const current = findChild(dialog.contentItem, "currentPinField");
        const fresh = findChild(dialog.contentItem, "newPinField");
        const confirm = findChild(dialog.contentItem, "confirmPinField");
        compare(current.field.echoMode, TextInput.Password);
        compare(current.field.passwordCharacter, "•");

        type(current.field, "9999");
        type(fresh.field, "5678");
        type(confirm.field, "5679");
        const mismatch = clickForMessage(findChild(dialog.footer, "changePinConfirm"));
        compare(mismatch[0], "New PINs do not match");
        compare(mismatch[1], ScreenState.Error);
        verify(dialog.opened);

        confirm.text = "5678";
        compare(clickForMessage(findChild(dialog.footer, "changePinConfirm"))[0], "Current PIN is incorrect");
        verify(dialog.opened);
        compare(fresh.text, "5678");

        current.text = "1234";
        compare(clickForMessage(findChild(dialog.footer, "changePinConfirm"))[0], "PIN changed successfully");
        tryCompare(dialog, "visible", false);
        TestPlatform.setPin("1234");

        // Opened again, the fields are empty.
        mouseClick(findChild(screen, "changePinRow"));
        tryCompare(dialog, "opened", true);
        compare(current.text, "");
        compare(fresh.text, "");
        compare(confirm.text, "");
        mouseClick(findChild(dialog.footer, "changePinCancel"));
        tryCompare(dialog, "visible", false);
    }

    function test_keysShowOnlyWhetherTheyAreSet() {
        const screen = openScreen();
        const status = findChild(screen, "chatKeyStatus");
        compare(status.text, "Not set");
        const field = findChild(screen, "chatKeyField");
        compare(field.echoMode, TextInput.Password);
        type(field, "sk-test");
        compare(clickForMessage(findChild(screen, "chatKeySave"))[0], "Chat model key saved");
        tryCompare(status, "text", "Set");
        compare(field.text, "");

        mouseClick(findChild(screen, "chatKeyRemove"));
        tryCompare(status, "text", "Not set");
    }

    function test_remindersAreSetHere() {
        const screen = openScreen();
        const toggle = findChild(screen, "reminderSwitch");
        const time = findChild(screen, "reminderTimeField");
        verify(!toggle.checked);
        verify(!time.enabled, "the time is fixed while the reminder is off");

        mouseClick(toggle);
        tryCompare(ReminderService, "enabled", true);
        verify(time.enabled);
        time.forceActiveFocus();
        time.selectAll();
        for (const character of "07:45")
            keyClick(character);
        keyClick(Qt.Key_Return);
        compare(ReminderService.time, "07:45");

        mouseClick(findChild(screen, "reminderJournalSwitch"));
        tryCompare(ReminderService, "includeJournal", true);
    }

    function test_speakRepliesSwitchAndVoiceAreKept() {
        const screen = openScreen();
        const speak = findChild(screen, "speakRepliesSwitch");
        verify(speak.checked);
        mouseClick(speak);
        tryCompare(OutsideServicesSettings, "speakReplies", false);
        verify(!speak.checked);
        mouseClick(speak);
        tryCompare(OutsideServicesSettings, "speakReplies", true);

        type(findChild(screen, "voiceIdField"), "a/b");
        compare(clickForMessage(findChild(screen, "voiceIdSave"))[0], "A voice id has only letters and digits");
        compare(OutsideServicesSettings.voiceId, "");
    }

    SignalSpy {
        id: restarts
        target: BackupService
        signalName: "restartRequested"
    }

    function test_backupNowThenRestoreAsksForARestart() {
        const screen = openScreen();
        verify(findChild(screen, "noBackupsLabel").visible);

        compare(clickForMessage(findChild(screen, "backUpNowButton"))[0], "Backup saved");
        tryCompare(BackupService.snapshots, "length", 1);
        const name = BackupService.snapshots[0].name;
        const restore = findChild(screen, "restoreButton_" + name);
        verify(restore, "a row for the new backup");
        compare(restore.Accessible.name, "Restore the backup of " + BackupService.snapshots[0].when);

        mouseClick(restore);
        const dialog = findChild(screen, "restoreDialog");
        tryCompare(dialog, "opened", true);
        mouseClick(findChild(dialog, "restoreDialogCancel"));
        tryCompare(dialog, "visible", false);
        compare(restarts.count, 0, "cancelled: nothing asked for");

        mouseClick(restore);
        tryCompare(dialog, "opened", true);
        mouseClick(findChild(dialog, "restoreDialogConfirm"));
        tryCompare(restarts, "count", 1);
    }
}

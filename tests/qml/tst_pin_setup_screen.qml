import QtQuick
import QtTest
import Vovedi
import VovediTest

TestCase {
    id: testCase
    name: "PinSetupScreen"
    when: windowShown
    width: 480
    height: 860
    visible: true

    Component {
        id: screenComponent
        PinSetupScreen { anchors.fill: parent }
    }

    SignalSpy { id: messages; signalName: "message" }

    // The window's bar, following each new screen as the gate does.
    MessageBar { id: windowBar }
    SignalSpy { id: finished; signalName: "finished" }

    function init() {
        AuthService.logout();
        const biometrics = TestPlatform.biometrics;
        biometrics.canCheck = true;
        biometrics.kinds = ["fingerprint"];
        TestPlatform.permissions.camera = "granted";
        TestPlatform.refreshBiometrics();
        messages.clear();
        finished.clear();
    }

    function showScreen() {
        const screen = createTemporaryObject(screenComponent, testCase);
        const state = findChild(screen, "pinSetupScreenState");
        messages.target = state;
        windowBar.hide();
        windowBar.follow(screen.screenState);
        finished.target = state;
        return screen;
    }

    function type(screen, fieldName, text) {
        const field = findChild(screen, fieldName).field;
        mouseClick(field);
        tryCompare(field, "activeFocus", true);
        for (const character of text)
            keyClick(character);
        return field;
    }

    function bar(screen) { return windowBar; }

    function test_checksComeBeforeAnythingIsStored_data() {
        return [
            { tag: "three digits", pin: "123", confirmation: "999", message: "PIN must be at least 4 digits" },
            { tag: "three digits twice", pin: "123", confirmation: "123", message: "PIN must be at least 4 digits" },
            { tag: "last digit differs", pin: "1234", confirmation: "1235", message: "PINs do not match" },
        ];
    }

    function test_checksComeBeforeAnythingIsStored(row) {
        const screen = showScreen();
        type(screen, "pinField", row.pin);
        type(screen, "confirmField", row.confirmation);
        mouseClick(findChild(screen, "setupButton"));
        compare(bar(screen).text, row.message);
        compare(bar(screen).kind, ScreenState.Error);
        verify(Qt.colorEqual(bar(screen).color, Theme.errorFill));
        compare(messages.signalArguments[0][2], 4000);
        compare(AuthService.isFirstTime, true);
    }

    function test_fieldsTakeSixCharactersAndTheEyeShowsThem() {
        const screen = showScreen();
        const field = type(screen, "pinField", "1234567");
        compare(findChild(screen, "pinField").text, "123456");
        // The field's text property, which assistive technology reads, holds only bullets.
        compare(field.text, "••••••");
        compare(field.echoMode, TextInput.Password);
        compare(field.passwordCharacter, "•");
        const eye = findChild(findChild(screen, "pinField"), "revealButton");
        compare(eye.iconName, "visibility_off");
        mouseClick(eye);
        compare(field.echoMode, TextInput.Normal);
        compare(eye.iconName, "visibility");
        compare(findChild(screen, "confirmField").field.echoMode, TextInput.Password);
    }

    function test_switchRowOnlyWithBiometrics() {
        TestPlatform.biometrics.canCheck = false;
        TestPlatform.refreshBiometrics();
        let screen = showScreen();
        compare(findChild(screen, "biometricSection").visible, false);

        TestPlatform.biometrics.canCheck = true;
        TestPlatform.biometrics.kinds = ["face"];
        TestPlatform.refreshBiometrics();
        compare(findChild(screen, "biometricSection").visible, true);
        compare(findChild(screen, "biometricTitle").text, "Enable Face ID");
        compare(findChild(screen, "biometricIcon").name, "face");
        // Once the section is drawn, the permission check asks for the camera.
        tryVerify(() => TestPlatform.permissions.cameraRequests > 0);
    }

    function test_faceOnlyWithTheCameraDeniedStillEntersWithoutABiometricMessage() {
        TestPlatform.biometrics.kinds = ["face"];
        TestPlatform.permissions.camera = "denied";
        TestPlatform.refreshBiometrics();
        const screen = showScreen();
        mouseClick(findChild(screen, "biometricSwitch"));
        type(screen, "pinField", "4321");
        type(screen, "confirmField", "4321");
        mouseClick(findChild(screen, "setupButton"));
        tryCompare(AuthService, "isAuthenticated", true);
        tryCompare(finished, "count", 1);
        compare(messages.count, 0);
        compare(AuthService.isFirstTime, false);
    }

    function test_sixDigitSetupWithFingerprintEnablesItAndUnlocks() {
        const screen = showScreen();
        const toggle = findChild(screen, "biometricSwitch");
        compare(findChild(screen, "biometricTitle").text, "Enable Fingerprint");
        mouseClick(toggle);
        compare(toggle.checked, true);
        type(screen, "pinField", "135790");
        type(screen, "confirmField", "135790");
        TestPlatform.secureStore.hold = true;
        mouseClick(findChild(screen, "setupButton"));
        compare(findChild(screen, "setupButton").enabled, false);
        compare(findChild(screen, "setupBusy").visible, true);
        compare(screen.holdsGate, true);
        TestPlatform.secureStore.release();
        tryCompare(AuthService, "isAuthenticated", true);
        tryCompare(bar(screen), "text", "Fingerprint enabled successfully!");
        compare(bar(screen).kind, ScreenState.Success);
        compare(messages.signalArguments[0][2], 2000);
        compare(AuthService.isBiometricEnabled, true);
        compare(AuthService.isFirstTime, false);
        tryCompare(screen, "holdsGate", false);
        compare(findChild(screen, "setupButton").enabled, true);
    }
}

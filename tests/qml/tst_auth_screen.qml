import QtQuick
import QtTest
import Vovedi
import VovediTest

TestCase {
    id: testCase
    name: "AuthScreen"
    when: windowShown
    width: 480
    height: 860
    visible: true

    Component {
        id: screenComponent
        AuthScreen { anchors.fill: parent }
    }

    SignalSpy { id: messages; signalName: "message" }

    // The window's bar, following each new screen as the gate does.
    MessageBar { id: windowBar }

    function initTestCase() {
        TestPlatform.setPin("2468");
        tryCompare(AuthService, "isFirstTime", false);
    }

    function init() {
        AuthService.logout();
        const biometrics = TestPlatform.biometrics;
        biometrics.supported = true;
        biometrics.canCheck = true;
        biometrics.kinds = ["fingerprint"];
        biometrics.outcome = "match";
        biometrics.errorMessage = "";
        TestPlatform.refreshBiometrics();
        messages.clear();
    }

    // A fresh unlock screen whose biometric probe has finished.
    function showScreen() {
        const screen = createTemporaryObject(screenComponent, testCase);
        const state = findChild(screen, "authScreenState");
        messages.target = state;
        windowBar.hide();
        windowBar.follow(screen.screenState);
        tryCompare(state, "probeDone", true);
        return screen;
    }

    function typePin(screen, text) {
        const field = findChild(screen, "pinField").field;
        mouseClick(field);
        tryCompare(field, "activeFocus", true);
        for (const character of text)
            keyClick(character);
        return field;
    }

    function bar(screen) { return windowBar; }

    function test_shortPinAsksForFourDigitsWithoutAnAttempt() {
        const screen = showScreen();
        typePin(screen, "246");
        keyClick(Qt.Key_Return);
        compare(bar(screen).visible, true);
        compare(bar(screen).text, "PIN must be at least 4 digits");
        compare(messages.signalArguments[0][2], 4000);
        compare(findChild(screen, "unlockButton").enabled, true);
        compare(AuthService.isAuthenticated, false);
    }

    function test_wrongPinShowsInvalidPinAndEmptiesTheField() {
        const screen = showScreen();
        const field = typePin(screen, "1357");
        TestPlatform.secureStore.hold = true;
        mouseClick(findChild(screen, "unlockButton"));
        // While the PIN is checked both buttons are off and the progress circle shows.
        compare(findChild(screen, "unlockButton").enabled, false);
        compare(findChild(screen, "unlockBusy").visible, true);
        compare(findChild(screen, "biometricButton").enabled, false);
        TestPlatform.secureStore.release();
        tryCompare(bar(screen), "text", "Invalid PIN");
        compare(field.text, "");
        compare(findChild(screen, "unlockButton").enabled, true);
        compare(AuthService.isAuthenticated, false);
    }

    function test_enterWithTheRightPinUnlocks() {
        const screen = showScreen();
        typePin(screen, "2468");
        keyClick(Qt.Key_Return);
        tryCompare(AuthService, "isAuthenticated", true);
        compare(bar(screen).visible, false);
    }

    function test_fieldHasNoLengthLimitAndMasksItsInput() {
        const screen = showScreen();
        const field = typePin(screen, "1234567890");
        compare(findChild(screen, "pinField").text, "1234567890");
        compare(field.echoMode, TextInput.Password);
        compare(field.passwordCharacter, "•");
        compare(field.placeholderText, "Enter your PIN");
    }

    function test_biometricSectionFollowsTheProbe_data() {
        return [
            { tag: "fingerprint", kinds: ["fingerprint"], canCheck: true, visible: true, text: "Use Fingerprint", icon: "fingerprint" },
            { tag: "face and fingerprint", kinds: ["fingerprint", "face"], canCheck: true, visible: true, text: "Use Face Recognition", icon: "face" },
            { tag: "iris", kinds: ["iris"], canCheck: true, visible: true, text: "Use Iris Scan", icon: "fingerprint" },
            { tag: "generic", kinds: ["strong"], canCheck: true, visible: true, text: "Use Biometric", icon: "fingerprint" },
        ];
    }

    function test_biometricSectionFollowsTheProbe(row) {
        TestPlatform.biometrics.kinds = row.kinds;
        TestPlatform.biometrics.canCheck = row.canCheck;
        const screen = showScreen();
        compare(findChild(screen, "biometricSection").visible, row.visible);
        if (row.visible) {
            compare(findChild(screen, "biometricButton").text, row.text);
            compare(findChild(screen, "biometricIcon").name, row.icon);
        }
    }

    function test_enabledBiometricsPromptHalfASecondAfterTheProbe() {
        TestPlatform.enableBiometric();
        tryCompare(AuthService, "isBiometricEnabled", true);
        const biometrics = TestPlatform.biometrics;
        biometrics.outcome = "pending";
        const before = biometrics.promptCount;
        const screen = showScreen();
        TestPlatform.advance(499);
        compare(biometrics.promptCount, before);
        TestPlatform.advance(1);
        compare(biometrics.promptCount, before + 1);
        compare(biometrics.lastReason, "Please use your fingerprint to unlock Vovedi");
        compare(findChild(screen, "unlockButton").enabled, false);
        biometrics.resolve("match");
        tryCompare(AuthService, "isAuthenticated", true);
    }

    function test_cancelledPromptShowsAShortNotice() {
        const screen = showScreen();
        TestPlatform.biometrics.outcome = "error:UserCancel";
        mouseClick(findChild(screen, "biometricButton"));
        tryCompare(bar(screen), "text", "Biometric authentication cancelled");
        compare(bar(screen).kind, ScreenState.Plain);
        compare(messages.signalArguments[0][2], 2000);
        compare(findChild(windowBar, "messageBarAction").visible, false);
    }

    function test_lockedOutSensorWarnsOnOrangeWithUsePin() {
        const screen = showScreen();
        const field = typePin(screen, "12");
        TestPlatform.biometrics.outcome = "error:LockedOut";
        mouseClick(findChild(screen, "biometricButton"));
        tryCompare(bar(screen), "text", "Biometric authentication is locked. Please unlock your device first.");
        compare(bar(screen).kind, ScreenState.Warning);
        verify(Qt.colorEqual(bar(screen).color, "#FF9800"));
        const action = findChild(windowBar, "messageBarAction");
        compare(action.text, "Use PIN");
        field.forceActiveFocus();
        mouseClick(action);
        compare(field.activeFocus, false);
        compare(bar(screen).visible, false);
        compare(AuthService.isAuthenticated, false);
    }
}

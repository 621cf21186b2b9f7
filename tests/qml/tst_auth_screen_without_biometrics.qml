import QtQuick
import QtTest
import Vovedi
import VovediTest

// A run whose biometric probe never finds a reader, though biometric unlock was switched on
// in an earlier run.
TestCase {
    id: testCase
    name: "AuthScreenWithoutBiometrics"
    when: windowShown
    width: 480
    height: 860
    visible: true

    Component {
        id: screenComponent
        AuthScreen { anchors.fill: parent }
    }

    function initTestCase() {
        TestPlatform.biometrics.canCheck = false;
        TestPlatform.seedSecureStore("biometric_enabled", "true");
        TestPlatform.setPin("2468");
        tryCompare(AuthService, "isFirstTime", false);
        compare(AuthService.isBiometricEnabled, true);
    }

    function test_noPromptAndTheSectionGoesOnceTheProbeHasFinished() {
        const screen = createTemporaryObject(screenComponent, testCase);
        const state = findChild(screen, "authScreenState");
        tryCompare(state, "probeDone", true);
        compare(findChild(screen, "biometricSection").visible, false);
        TestPlatform.advance(2000);
        compare(TestPlatform.biometrics.promptCount, 0);
        compare(state.busy, false);
    }
}

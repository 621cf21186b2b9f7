import QtQuick
import QtTest
import Vovedi

TestCase {
    id: testCase
    name: "AuthWrapper"
    when: windowShown
    visible: true
    width: 400
    height: 600

    // Stands in for the access service's two flags.
    QtObject {
        id: flags
        property bool isAuthenticated: false
        property bool isFirstTime: true
    }

    Component { id: home; Item { objectName: "home" } }
    Component { id: setup; Item { objectName: "pinSetup" } }
    Component { id: unlock; Item { objectName: "unlock" } }

    MessageBar { id: windowBar }

    // An unlock screen of ours: its state reports through the gate's bar.
    Component {
        id: reportingUnlock
        ScreenPage {
            objectName: "unlock"
            screenState: AuthScreenState { auth: AuthService }
        }
    }

    Component {
        id: reportingGate
        AuthWrapper {
            anchors.fill: parent
            access: flags
            messageBar: windowBar
            homeScreen: home
            pinSetupScreen: setup
            unlockScreen: reportingUnlock
        }
    }

    Component {
        id: gateComponent
        AuthWrapper {
            anchors.fill: parent
            access: flags
            homeScreen: home
            pinSetupScreen: setup
            unlockScreen: unlock
        }
    }

    function shownItem(gate) {
        return findChild(gate, "gateLoader").item.objectName;
    }

    function test_choosesFromTheTwoFlags_data() {
        return [
            { tag: "first use", authenticated: false, firstTime: true, shown: "pinSetup" },
            { tag: "locked", authenticated: false, firstTime: false, shown: "unlock" },
            { tag: "just set up", authenticated: true, firstTime: true, shown: "home" },
            { tag: "unlocked", authenticated: true, firstTime: false, shown: "home" },
        ];
    }

    function test_choosesFromTheTwoFlags(row) {
        flags.isAuthenticated = row.authenticated;
        flags.isFirstTime = row.firstTime;
        const gate = createTemporaryObject(gateComponent, testCase);
        compare(gate.shownScreen, row.shown);
        compare(shownItem(gate), row.shown);
    }

    function test_followsTheFlagsWithoutARebuild() {
        flags.isAuthenticated = false;
        flags.isFirstTime = true;
        const gate = createTemporaryObject(gateComponent, testCase);
        compare(shownItem(gate), "pinSetup");
        flags.isAuthenticated = true;        // PIN set up
        compare(shownItem(gate), "home");
        flags.isFirstTime = false;
        flags.isAuthenticated = false;       // logout
        compare(shownItem(gate), "unlock");
    }

    function test_theShownScreensMessagesReachTheBar() {
        flags.isAuthenticated = false;
        flags.isFirstTime = false;
        const gate = createTemporaryObject(reportingGate, testCase);
        compare(gate.shownPage.objectName, "unlock");
        gate.shownPage.screenState.submitPin("12");
        compare(windowBar.visible, true);
        compare(windowBar.text, "PIN must be at least 4 digits");
        compare(windowBar.kind, ScreenState.Plain);
    }
}

import QtQuick
import QtTest
import Vovedi

TestCase {
    id: testCase
    name: "AuthWrapper"
    when: windowShown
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
}

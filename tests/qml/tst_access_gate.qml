import QtQuick
import QtTest
import Vovedi
import VovediTest

// The whole window, as a new user meets it: PIN setup, home, the call and back, logout, unlock.
TestCase {
    id: testCase
    name: "AccessGate"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    function shown(window) {
        return findChild(window, "gateLoader").item;
    }

    function type(item, fieldName, text) {
        const field = findChild(item, fieldName).field;
        mouseClick(field);
        tryCompare(field, "activeFocus", true);
        for (const character of text)
            keyClick(character);
    }

    function test_firstUseSetupHomeLogoutUnlock() {
        const window = createTemporaryObject(mainComponent, null);
        tryCompare(window, "visible", true);
        // The first screen follows the window's first frame.
        tryVerify(() => shown(window) !== null && shown(window).objectName === "pinSetupScreen", 5000,
                  "pinSetupScreen shown");

        let screen = shown(window);
        const loader = findChild(window, "gateLoader");
        const seen = [];
        loader.itemChanged.connect(() => seen.push(loader.item ? loader.item.objectName : "none"));
        type(screen, "pinField", "2580");
        type(screen, "confirmField", "2580");
        mouseClick(findChild(screen, "setupButton"));
        // Straight from the setup to the home screen.
        tryVerify(() => shown(window).objectName === "homeScreen", 5000, "homeScreen shown");
        compare(seen, ["homeScreen"]);
        // The first tab is selected and names the title bar.
        compare(shown(window).currentIndex, 0);
        compare(findChild(window, "homeTitle").text, shown(window).tabs[0].title);

        // The call opens on top of home; back returns to the same tab.
        mouseClick(findChild(window, "callButton"));
        const navigator = findChild(window, "navigator");
        tryCompare(navigator, "depth", 2);
        tryCompare(navigator, "busy", false);
        compare(navigator.currentItem.objectName, "callScreen");
        compare(findChild(navigator.currentItem, "callTitle").text, "Call Vovedi");
        mouseClick(findChild(navigator.currentItem, "backButton"));
        tryCompare(navigator, "depth", 1);
        tryCompare(navigator, "busy", false);
        compare(shown(window).objectName, "homeScreen");
        compare(shown(window).currentIndex, 0);

        // Logout asks first; Cancel stays home.
        mouseClick(findChild(shown(window), "navItem_Mood"));
        tryCompare(shown(window), "currentIndex", 3);
        mouseClick(findChild(window, "logoutButton"));
        const dialog = findChild(window, "logoutDialog");
        tryCompare(dialog, "opened", true);
        mouseClick(findChild(window, "logoutDialogCancel"));
        tryCompare(dialog, "visible", false);
        compare(shown(window).objectName, "homeScreen");

        mouseClick(findChild(window, "logoutButton"));
        tryCompare(dialog, "opened", true);
        mouseClick(findChild(window, "logoutDialogConfirm"));
        tryVerify(() => shown(window).objectName === "authScreen", 5000, "authScreen shown");

        // A fingerprint prompt opens the window's dialog; Cancel ends it.
        screen = shown(window);
        tryCompare(findChild(screen, "authScreenState"), "probeDone", true);
        TestPlatform.biometrics.outcome = "pending";
        mouseClick(findChild(screen, "biometricButton"));
        tryVerify(() => findChild(window, "biometricPromptDialog") !== null, 5000, "prompt built");
        const prompt = findChild(window, "biometricPromptDialog");
        tryCompare(prompt, "opened", true);
        compare(findChild(window, "biometricPromptHint").text, "Touch the fingerprint reader");
        mouseClick(findChild(window, "biometricPromptCancel"));
        tryCompare(findChild(window, "messageBar"), "text", "Biometric authentication cancelled");
        tryCompare(prompt, "visible", false);
        compare(shown(window).objectName, "authScreen");

        type(screen, "pinField", "2580");
        keyClick(Qt.Key_Return);
        tryVerify(() => shown(window).objectName === "homeScreen", 5000, "homeScreen shown");
        // A new home screen, at the dashboard again.
        compare(shown(window).currentIndex, 0);
        compare(findChild(window, "homeTitle").text, "Vovedi");
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import Vovedi

// The access gate: the home screen once unlocked, the PIN setup on first use, the unlock
// screen otherwise. Decided again whenever the access flags change. Its message bar serves
// the screens it shows, so that a message outlives the screen that showed it.
Item {
    id: root

    // Anything with the access service's two flags: isAuthenticated and isFirstTime.
    required property QtObject access
    property Component homeScreen
    property Component pinSetupScreen
    property Component unlockScreen

    // A screen may hold the gate while it works (the PIN setup between storing the PIN, which
    // ends first use, and unlocking, so that the unlock screen does not flash in between).
    readonly property bool screenHoldsGate: loader.item !== null && loader.item.holdsGate === true
    readonly property string shownScreen: root.access.isAuthenticated ? "home"
                                        : (root.access.isFirstTime || root.screenHoldsGate) ? "pinSetup"
                                        : "unlock"

    Loader {
        id: loader
        objectName: "gateLoader"
        anchors.fill: parent
        sourceComponent: root.shownScreen === "home" ? root.homeScreen
                       : root.shownScreen === "pinSetup" ? root.pinSetupScreen
                       : root.unlockScreen
        onLoaded: {
            if (loader.item.messageBar !== undefined)
                loader.item.messageBar = gateMessageBar;
        }
    }

    MessageBar {
        id: gateMessageBar
        objectName: "gateMessageBar"
    }
}

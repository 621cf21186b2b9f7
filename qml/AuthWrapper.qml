pragma ComponentBehavior: Bound
import QtQuick

// The access gate: the home screen once unlocked, the PIN setup on first use, the unlock
// screen otherwise. Decided again whenever the access flags change.
Item {
    id: root

    // Anything with the access service's two flags: isAuthenticated and isFirstTime.
    required property QtObject access
    property Component homeScreen
    property Component pinSetupScreen
    property Component unlockScreen

    readonly property string shownScreen: root.access.isAuthenticated ? "home"
                                        : root.access.isFirstTime ? "pinSetup" : "unlock"

    Loader {
        objectName: "gateLoader"
        anchors.fill: parent
        sourceComponent: root.shownScreen === "home" ? root.homeScreen
                       : root.shownScreen === "pinSetup" ? root.pinSetupScreen
                       : root.unlockScreen
    }
}

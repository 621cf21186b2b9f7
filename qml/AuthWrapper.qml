pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vovedi

// The access gate: the home screen once unlocked, the PIN setup on first use, the unlock
// screen otherwise. Decided again whenever the access flags change. The messages of the
// screens it shows go to the window's message bar, so that a message outlives its screen.
Item {
    id: root

    // Anything with the access service's two flags: isAuthenticated and isFirstTime.
    required property QtObject access
    // Where the shown screens' messages appear.
    property MessageBar messageBar: null
    // Where the home screen pushes the screens of its title bar.
    property StackView navigator: null
    // The three screens (tests put stand-ins in their place). Without a stand-in a screen is
    // read from its file when first shown: naming the types here would load all three (and
    // through the home screen every feature's screen) before the first frame, of which only
    // one is shown.
    property Component homeScreen: null
    property Component pinSetupScreen: null
    property Component unlockScreen: null

    // The shown screen, when it is one of ours (a ScreenPage).
    readonly property ScreenPage shownPage: loader.item instanceof ScreenPage ? loader.item : null
    // A screen may hold the gate while it works (the PIN setup between storing the PIN, which
    // ends first use, and unlocking, so that the unlock screen does not flash in between).
    readonly property bool screenHoldsGate: root.shownPage !== null && root.shownPage.holdsGate
    readonly property string shownScreen: root.access.isAuthenticated ? "home"
                                        : (root.access.isFirstTime || root.screenHoldsGate) ? "pinSetup"
                                        : "unlock"

    // Chosen here rather than in a binding: the compiled binding lost the component that
    // Qt.createComponent() made for the home screen.
    function _showChosenScreen() {
        const home = root.shownScreen === "home";
        const defaultHome = home && root.homeScreen === null;
        loader.initialProperties = defaultHome ? { navigator: root.navigator, messageBar: root.messageBar } : {};
        loader.sourceComponent = home ? (root.homeScreen ?? root._fromFile("screens/home/VovediHomeScreen.qml"))
                               : root.shownScreen === "pinSetup"
                                 ? (root.pinSetupScreen ?? root._fromFile("screens/access/PinSetupScreen.qml"))
                               : (root.unlockScreen ?? root._fromFile("screens/access/AuthScreen.qml"));
    }
    function _fromFile(path: string): Component {
        return Qt.createComponent(path, Component.PreferSynchronous, root);
    }
    // The window sets this until it has shown its first frame, so that the window appears at
    // once and the first screen is built right after. A gate that does not wait builds its
    // screen as it is made.
    property bool waitsForFirstFrame: false
    onWaitsForFirstFrameChanged: if (!root.waitsForFirstFrame) root._showChosenScreen()
    onShownScreenChanged: if (!root.waitsForFirstFrame) root._showChosenScreen()
    Component.onCompleted: if (!root.waitsForFirstFrame) root._showChosenScreen()

    ScreenHost {
        id: loader
        objectName: "gateLoader"
        anchors.fill: parent
        onLoaded: {
            if (root.messageBar !== null && root.shownPage !== null)
                root.messageBar.follow(root.shownPage.screenState);
        }
    }
}

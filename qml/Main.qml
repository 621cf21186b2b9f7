pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vovedi

// The application window: Material look in the provider's theme, with the access gate as
// the first page of the navigation stack and the one message bar of every screen. It opens
// where it was left (or at a desktop size that fits the screen) and remembers its place.
ApplicationWindow {
    id: window

    readonly property rect placement: WindowPlacement.initialGeometry()

    objectName: "mainWindow"
    x: window.placement.x
    y: window.placement.y
    width: window.placement.width
    height: window.placement.height
    minimumWidth: WindowPlacement.minimumSize.width
    minimumHeight: WindowPlacement.minimumSize.height
    visible: true
    title: "Vovedi"
    color: Theme.background

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.textPrimary

    StackView {
        id: pageStack
        objectName: "navigator"
        anchors.fill: parent
        initialItem: AuthWrapper {
            objectName: "gate"
            // The window shows its colour at once; the first screen is built right after.
            waitsForFirstFrame: !firstFrame.shown
            access: AuthService
            messageBar: windowBar
            navigator: pageStack
        }
    }

    FirstFrame {
        id: firstFrame
        window: window
    }

    // The usual way back from a pushed screen.
    Shortcut {
        sequences: ["Alt+Left", "Esc"]
        enabled: pageStack.depth > 1
        onActivated: pageStack.pop()
    }

    MessageBar {
        id: windowBar
    }

    // Made when a fingerprint check first asks for it, not before the first frame (made here:
    // Qt 6.4's Loader refuses a bound component).
    property BiometricPromptDialog _biometricPrompt: null
    Component {
        id: biometricPromptComponent
        BiometricPromptDialog {
            prompt: BiometricPrompt
        }
    }
    Connections {
        target: BiometricPrompt
        function onChanged() {
            if (BiometricPrompt.active && window._biometricPrompt === null)
                window._biometricPrompt = biometricPromptComponent.createObject(window.contentItem);
        }
    }

    onClosing: WindowPlacement.remember(Qt.rect(window.x, window.y, window.width, window.height))
}

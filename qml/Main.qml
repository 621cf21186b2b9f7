import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vovedi

// The application window: Material look in the provider's theme, with the access gate as
// the first page of the navigation stack.
ApplicationWindow {
    id: window

    objectName: "mainWindow"
    width: 480
    height: 860
    minimumWidth: 360
    minimumHeight: 560
    visible: true
    title: "Vovedi"
    color: Theme.background

    Material.theme: Theme.dark ? Material.Dark : Material.Light
    Material.primary: Theme.primary
    Material.accent: Theme.primary
    Material.background: Theme.background
    Material.foreground: Theme.textPrimary

    // Behind the pages: seen only while the gate has no screen to show.
    Image {
        objectName: "logo"
        anchors.centerIn: parent
        width: 160
        height: 160
        source: "qrc:/Vovedi/assets/images/zovare_vova.png"
        sourceSize: Qt.size(320, 320)
        smooth: true
    }

    StackView {
        id: pageStack
        objectName: "navigator"
        anchors.fill: parent
        initialItem: AuthWrapper {
            access: AuthService
            homeScreen: Component { VovediHomeScreen { navigator: pageStack } }
            pinSetupScreen: Component { PinSetupScreen {} }
            unlockScreen: Component { AuthScreen {} }
        }
    }

    // The usual way back from a pushed screen.
    Shortcut {
        sequences: [StandardKey.Back, "Esc"]
        enabled: pageStack.depth > 1
        onActivated: pageStack.pop()
    }

    BiometricPromptDialog {
        prompt: BiometricPrompt
    }
}

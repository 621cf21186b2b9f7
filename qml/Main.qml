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
            messageBar: windowBar
            navigator: pageStack
        }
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

    BiometricPromptDialog {
        prompt: BiometricPrompt
    }

    onClosing: WindowPlacement.remember(Qt.rect(window.x, window.y, window.width, window.height))
}

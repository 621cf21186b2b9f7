pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The first screen of a new installation: choose a PIN, type it twice, optionally switch on
// biometric unlock. Always dark, whatever the theme.
ScreenPage {
    id: root

    readonly property alias busy: setupState.busy

    // The fixed dark look.
    readonly property color backgroundColor: Theme.nightBackground
    readonly property color fieldFill: Theme.nightSurface
    readonly property color fieldBorder: Theme.nightBorder
    readonly property color accent: Theme.nightAccent
    readonly property color textColor: Theme.nightText
    readonly property color mutedColor: Theme.nightMuted

    objectName: "pinSetupScreen"
    screenState: setupState
    // Keeps the gate on this screen until the setup has finished.
    holdsGate: setupState.busy

    PinSetupScreenState {
        id: setupState
        objectName: "pinSetupScreenState"
        auth: AuthService
    }

    Component.onCompleted: pinField.field.forceActiveFocus()

    Rectangle {
        anchors.fill: parent
        color: root.backgroundColor
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(column.implicitHeight + 48, height)
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 48, 440)
            x: (parent.width - width) / 2
            y: Math.max(24, (root.height - implicitHeight) / 2)
            spacing: 16

            // The badge: the product's first letter on a cyan-to-blue diagonal.
            Canvas {
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 96
                Layout.preferredHeight: 96
                onPaint: {
                    const ctx = getContext("2d");
                    ctx.reset();
                    const gradient = ctx.createLinearGradient(0, 0, width, height);
                    gradient.addColorStop(0, Theme.nightAccent);
                    gradient.addColorStop(1, Theme.nightAccentDeep);
                    ctx.fillStyle = gradient;
                    ctx.beginPath();
                    ctx.arc(width / 2, height / 2, width / 2, 0, 2 * Math.PI);
                    ctx.fill();
                }
                Label {
                    anchors.centerIn: parent
                    text: "V"
                    color: Theme.onPrimary
                    font.pixelSize: 44
                    font.bold: true
                }
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                text: "Welcome to Vovedi"
                color: root.textColor
                font.pixelSize: Math.round(26 * Theme.textScale)
                font.bold: true
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Let's set up your secure PIN"
                color: root.mutedColor
                font.pixelSize: Math.round(15 * Theme.textScale)
            }

            Item { Layout.preferredHeight: 8 }

            PinField {
                id: pinField
                objectName: "pinField"
                Layout.fillWidth: true
                label: "Enter PIN (4-6 digits)"
                iconName: "lock"
                maximumLength: 6
                revealable: true
                textColor: root.textColor
                labelColor: root.mutedColor
                fillColor: root.fieldFill
                borderColor: root.fieldBorder
                focusedBorderColor: root.accent
                onAccepted: confirmField.field.forceActiveFocus()
            }

            PinField {
                id: confirmField
                objectName: "confirmField"
                Layout.fillWidth: true
                label: "Confirm PIN"
                iconName: "lock_outline"
                maximumLength: 6
                revealable: true
                textColor: root.textColor
                labelColor: root.mutedColor
                fillColor: root.fieldFill
                borderColor: root.fieldBorder
                focusedBorderColor: root.accent
                onAccepted: setupState.setup(pinField.text, confirmField.text)
            }

            Rectangle {
                objectName: "biometricSection"
                Layout.fillWidth: true
                Layout.preferredHeight: biometricRow.implicitHeight + 24
                visible: setupState.biometricSectionVisible
                radius: 12
                color: root.fieldFill

                RowLayout {
                    id: biometricRow
                    anchors.fill: parent
                    anchors.leftMargin: 16
                    anchors.rightMargin: 8
                    spacing: 14

                    Icon {
                        objectName: "biometricIcon"
                        name: setupState.biometricIcon
                        size: 28
                        color: root.accent
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            objectName: "biometricTitle"
                            text: setupState.biometricTitle
                            color: root.textColor
                            font.pixelSize: Math.round(16 * Theme.textScale)
                            font.bold: true
                        }
                        Label {
                            Layout.fillWidth: true
                            text: setupState.biometricSubtitle
                            color: root.mutedColor
                            font.pixelSize: Math.round(13 * Theme.textScale)
                            wrapMode: Text.Wrap
                        }
                    }
                    Switch {
                        objectName: "biometricSwitch"
                        checked: setupState.biometricWish
                        Material.accent: root.accent
                        onToggled: setupState.biometricWish = checked
                    }
                }
            }

            Button {
                id: setupButton
                objectName: "setupButton"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(54, implicitHeight)
                Layout.topMargin: 8
                enabled: !setupState.busy
                text: "Setup PIN"
                background: Rectangle {
                    radius: 12
                    color: setupButton.enabled ? root.accent : Qt.darker(root.accent, 1.8)
                    // The keyboard focus ring.
                    border.width: setupButton.visualFocus ? 3 : 0
                    border.color: root.textColor
                }
                contentItem: Item {
                    // Grows with the label when the desktop's text is large.
                    implicitHeight: Math.max(24, childrenRect.height)
                    Label {
                        anchors.centerIn: parent
                        visible: !setupState.busy
                        text: setupButton.text
                        color: Theme.onNightAccent
                        font.family: Theme.titleMedium.family
                        font.pixelSize: Theme.titleMedium.pixelSize
                        font.bold: true
                    }
                    BusyIndicator {
                        objectName: "setupBusy"
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        padding: 0
                        visible: setupState.busy
                        running: visible
                        Material.accent: Theme.onNightAccent
                    }
                }
                onClicked: setupState.setup(pinField.text, confirmField.text)
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: infoRow.implicitHeight + 24
                radius: 12
                color: Theme.faded(root.accent, 0.08)
                border.width: 1
                border.color: Theme.faded(root.accent, 0.3)

                RowLayout {
                    id: infoRow
                    anchors.fill: parent
                    anchors.margins: 12
                    spacing: 12
                    Icon {
                        name: "shield"
                        size: 22
                        color: root.accent
                    }
                    Label {
                        Layout.fillWidth: true
                        text: "Your PIN is stored securely on your device and never shared."
                        color: root.mutedColor
                        font.pixelSize: Math.round(13 * Theme.textScale)
                        wrapMode: Text.Wrap
                    }
                }
            }
        }
    }
}

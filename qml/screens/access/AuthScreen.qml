pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The unlock screen: PIN entry and, where the device offers biometrics, a biometric button.
// It never navigates: once the access service unlocks, the gate shows the home screen.
ScreenPage {
    id: root

    objectName: "authScreen"
    screenState: authState

    AuthScreenState {
        id: authState
        objectName: "authScreenState"
        auth: AuthService
        clock: AppClock
        onClearPinRequested: pinField.text = ""
        // "Use PIN": no field keeps the focus.
        onMessageActionTriggered: focusSink.forceActiveFocus()
    }

    // The PIN field has the keyboard from the start (and so again after a logout).
    Component.onCompleted: {
        pinField.field.forceActiveFocus();
        Qt.callLater(authState.start);
    }

    Item {
        id: focusSink
        objectName: "focusSink"
    }

    Rectangle {
        anchors.fill: parent
        color: Theme.background
    }

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0; color: Theme.faded(Theme.primary, 0.10) }
            GradientStop { position: 1; color: Theme.faded(Theme.primary, 0.05) }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(column.implicitHeight + 48, height)
        boundsBehavior: Flickable.StopAtBounds

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 48, 420)
            x: (parent.width - width) / 2
            y: Math.max(24, (root.height - implicitHeight) / 2)
            spacing: 16

            CircleImage {
                objectName: "authLogo"
                Layout.alignment: Qt.AlignHCenter
                Layout.preferredWidth: 152
                Layout.preferredHeight: 152
                source: "qrc:/Vovedi/assets/images/zovare_vova.png"
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Vovedi"
                color: Theme.primary
                font.family: Theme.headlineMedium.family
                font.pixelSize: Theme.headlineMedium.pixelSize
                font.bold: true
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Your Mental Health Companion"
                color: Theme.textPrimary
                opacity: 0.7
                font: Theme.bodyLarge
            }

            Item { Layout.preferredHeight: 16 }

            PinField {
                id: pinField
                objectName: "pinField"
                Layout.fillWidth: true
                label: "Enter PIN"
                hint: "Enter your PIN"
                iconName: "lock"
                onAccepted: authState.submitPin(pinField.text)
            }

            Button {
                id: unlockButton
                objectName: "unlockButton"
                Layout.fillWidth: true
                Layout.preferredHeight: Math.max(52, implicitHeight)
                enabled: !authState.busy
                text: "Unlock"
                // A plain filled shape: the raised button's shadow breaks up across a button this wide.
                background: Rectangle {
                    radius: 8
                    color: unlockButton.down ? Qt.darker(Theme.primary, 1.15) : Theme.primary
                    opacity: unlockButton.enabled ? 1 : 0.6
                    // The keyboard focus ring.
                    border.width: unlockButton.visualFocus ? 3 : 0
                    border.color: Theme.textPrimary
                }
                contentItem: Item {
                    // Grows with the label when the desktop's text is large.
                    implicitHeight: Math.max(24, childrenRect.height)
                    Label {
                        anchors.centerIn: parent
                        visible: !authState.busy
                        text: unlockButton.text
                        color: Theme.onPrimary
                        font.family: Theme.titleMedium.family
                        font.pixelSize: Theme.titleMedium.pixelSize
                        font.bold: true
                    }
                    BusyIndicator {
                        objectName: "unlockBusy"
                        anchors.centerIn: parent
                        width: 24
                        height: 24
                        padding: 0
                        visible: authState.busy
                        running: visible
                        Material.accent: Theme.onPrimary
                    }
                }
                onClicked: authState.submitPin(pinField.text)
            }

            ColumnLayout {
                objectName: "biometricSection"
                Layout.fillWidth: true
                visible: authState.biometricSectionVisible
                spacing: 16

                RowLayout {
                    Layout.fillWidth: true
                    Layout.topMargin: 8
                    spacing: 12
                    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
                    Label { text: "or"; color: Theme.textSecondary; font: Theme.bodyMedium }
                    Rectangle { Layout.fillWidth: true; height: 1; color: Theme.divider }
                }

                Button {
                    id: biometricButton
                    objectName: "biometricButton"
                    Layout.fillWidth: true
                    Layout.preferredHeight: Math.max(52, implicitHeight)
                    flat: true
                    enabled: !authState.busy
                    text: authState.biometricButtonText
                    background: Rectangle {
                        radius: Theme.inputRadius
                        color: "transparent"
                        border.width: biometricButton.visualFocus ? 3 : 1
                        border.color: biometricButton.visualFocus ? Theme.textPrimary
                                    : biometricButton.enabled ? Theme.primary : Theme.divider
                    }
                    contentItem: RowLayout {
                        spacing: 10
                        Item { Layout.fillWidth: true }
                        Icon {
                            objectName: "biometricIcon"
                            name: authState.biometricIcon
                            size: 22
                            color: Theme.primary
                        }
                        Label {
                            text: biometricButton.text
                            color: Theme.primary
                            font.pixelSize: Math.round(15 * Theme.textScale)
                            font.bold: true
                        }
                        Item { Layout.fillWidth: true }
                    }
                    onClicked: authState.startBiometric()
                }
            }

            Label {
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                text: "Find your calm"
                color: Theme.textPrimary
                opacity: 0.6
                font: Theme.bodySmall
            }
        }
    }
}

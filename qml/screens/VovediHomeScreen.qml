pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// The home screen shown once unlocked: for now its title bar, with the logout action and its
// confirmation.
Page {
    id: root

    objectName: "homeScreen"
    background: Rectangle { color: Theme.background }

    header: ToolBar {
        background: Rectangle { color: Theme.background }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            spacing: 8

            Icon {
                name: "psychology"
                size: 26
                color: Theme.primary
            }
            Label {
                objectName: "homeTitle"
                Layout.fillWidth: true
                text: "Vovedi"
                color: Theme.textPrimary
                font.pixelSize: 20
                font.bold: true
            }
            ToolButton {
                objectName: "logoutButton"
                ToolTip.visible: hovered
                ToolTip.text: "Logout"
                contentItem: Icon {
                    name: "logout"
                    size: 22
                    color: Theme.textPrimary
                }
                onClicked: logoutDialog.open()
            }
        }
    }

    Dialog {
        id: logoutDialog
        objectName: "logoutDialog"
        anchors.centerIn: parent
        modal: true
        title: "Logout"

        Label {
            text: "Are you sure you want to logout?"
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            Button {
                objectName: "logoutCancel"
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "logoutConfirm"
                text: "Logout"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }

        onAccepted: AuthService.logout()
    }
}

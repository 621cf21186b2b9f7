pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vovedi

// Asks before something that cannot be undone: a title, a question and two actions. The
// buttons are named after the dialog (objectName + "Confirm" / "Cancel") for tests.
Dialog {
    id: root

    property string text
    property string confirmText: "OK"
    property string cancelText: "Cancel"
    // The confirming action destroys something: its button reads in the error colour.
    property bool destructive: false

    // The confirming action was chosen; the dialog closes.
    signal confirmed()
    // Cancel or Escape; the dialog closes.
    signal cancelled()

    anchors.centerIn: parent
    modal: true
    focus: true
    // A click beside a modal question would close it without an answer.
    closePolicy: Popup.CloseOnEscape

    onAccepted: root.confirmed()
    onRejected: root.cancelled()

    Label {
        objectName: root.objectName + "Text"
        width: Math.min(360, (root.parent ? root.parent.width : 400) - 96)
        text: root.text
        wrapMode: Text.Wrap
        font: Theme.bodyLarge
    }

    footer: DialogButtonBox {
        Button {
            objectName: root.objectName + "Cancel"
            text: root.cancelText
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        Button {
            objectName: root.objectName + "Confirm"
            text: root.confirmText
            flat: true
            Material.foreground: root.destructive ? Theme.error : root.Material.foreground
            DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
        }
    }
}

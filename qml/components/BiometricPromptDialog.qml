pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// The platform's biometric prompt: open while a fingerprint check waits for the reader,
// showing why it is asked for and what to do, with Cancel.
Dialog {
    id: root

    // The prompt to show (BiometricPrompt in the application).
    required property QtObject prompt

    objectName: "biometricPromptDialog"
    anchors.centerIn: parent
    width: Math.min(360, parent ? parent.width - 48 : 360)
    modal: true
    closePolicy: Popup.NoAutoClose
    title: root.prompt.reason

    // Follows the prompt by opening and closing, so that Cancel does not break a binding.
    function follow() {
        if (root.prompt.active && !root.visible)
            root.open();
        else if (!root.prompt.active && root.visible)
            root.close();
    }
    Component.onCompleted: root.follow()
    Connections {
        target: root.prompt
        function onChanged() { root.follow(); }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 16

        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "fingerprint"
            size: 56
            color: Theme.primary
        }

        Label {
            objectName: "biometricPromptHint"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.prompt.hint
            font: Theme.bodyLarge
        }
    }

    footer: DialogButtonBox {
        Button {
            objectName: "biometricPromptCancel"
            text: "Cancel"
            flat: true
            DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
        }
        onRejected: root.prompt.cancel()
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// A labelled, outlined PIN field: a label above, an icon at the start, input masked with "•",
// and, when revealable, an eye button at the end that shows or hides the PIN.
ColumnLayout {
    id: root

    property alias field: input
    // The typed PIN (the field's own text property is masked, see below).
    property string text
    property string label
    property string hint
    property string iconName: "lock"
    property int maximumLength: 32767
    property bool revealable: false
    property bool revealed: false
    property color textColor: Theme.textPrimary
    property color labelColor: Theme.inputLabel
    property color fillColor: Theme.inputFill
    property color borderColor: Theme.inputBorder
    property color focusedBorderColor: Theme.inputFocusedBorder

    signal accepted()

    onTextChanged: {
        // Kept first: clearing the field writes its (empty) text back here.
        const wanted = root.text;
        if (wanted !== input.getText(0, input.length)) {
            input.clear();
            input.insert(0, wanted);
        }
    }

    spacing: 6

    Label {
        id: caption
        text: root.label
        color: input.activeFocus ? root.focusedBorderColor : root.labelColor
        font: Theme.bodyMedium
    }

    TextField {
        id: input

        Layout.fillWidth: true
        leftPadding: 44
        rightPadding: root.revealable ? 48 : 12
        topPadding: 14
        bottomPadding: 14
        placeholderText: root.hint
        placeholderTextColor: Theme.faded(root.textColor, 0.45)
        color: root.textColor
        font: Theme.bodyLarge
        maximumLength: root.maximumLength
        echoMode: root.revealed ? TextInput.Normal : TextInput.Password
        passwordCharacter: "•"
        passwordMaskDelay: 0
        // A password field for assistive technology even while revealed, so that the PIN
        // never goes out over the accessibility bus. Qt 6.4 gives a password field no name
        // (and has no labelled-by link), so the visible label is its description.
        readonly property string accessibleDescription: root.hint.length > 0 ? root.label + ", " + root.hint : root.label
        Accessible.name: root.label
        Accessible.description: input.accessibleDescription
        Accessible.passwordEdit: true
        // Qt 6.4's accessibility reads a field's text by the property's name, so this
        // masked copy is what goes out over the bus, never the PIN itself.
        property string text: "•".repeat(input.length)
        onDisplayTextChanged: root.text = input.getText(0, input.length)
        // The field puts its placeholder there once assistive technology connects: take it back.
        Accessible.onDescriptionChanged: {
            if (input.Accessible.description !== input.accessibleDescription)
                input.Accessible.description = input.accessibleDescription;
        }
        // A numeric keyboard where the platform has one; the characters are not filtered.
        inputMethodHints: Qt.ImhDigitsOnly | Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
        selectByMouse: true
        onAccepted: root.accepted()

        background: Rectangle {
            radius: Theme.inputRadius
            color: root.fillColor
            border.width: input.activeFocus ? 2 : 1
            border.color: input.activeFocus ? root.focusedBorderColor : root.borderColor
        }

        Icon {
            anchors.left: parent.left
            anchors.leftMargin: 12
            anchors.verticalCenter: parent.verticalCenter
            name: root.iconName
            size: 20
            color: root.labelColor
        }

        ToolButton {
            id: revealButton
            objectName: "revealButton"
            visible: root.revealable
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            // Reached by Tab (after its field), but a click leaves the focus in the field.
            focusPolicy: Qt.TabFocus
            // The open eye while the PIN is shown, the crossed eye while it is hidden.
            property string iconName: root.revealed ? "visibility" : "visibility_off"
            ToolTip.text: root.revealed ? "Hide PIN" : "Show PIN"
            ToolTip.visible: hovered
            Accessible.name: revealButton.ToolTip.text
            Accessible.checkable: true
            Accessible.checked: root.revealed
            contentItem: Icon {
                name: revealButton.iconName
                size: 20
                color: root.labelColor
            }
            onClicked: root.revealed = !root.revealed
        }
    }
}

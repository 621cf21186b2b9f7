pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// "Get help now": opens the crisis help sheet. Set `highlighted` while the newest reply was a
// crisis reply; the button then stands out in the error colour and tells a screen reader so.
Button {
    id: root

    objectName: "getHelpButton"
    text: "Get help now"
    focusPolicy: Qt.StrongFocus
    Material.accent: Theme.error
    Material.foreground: root.highlighted ? Theme.onPrimary : Theme.errorText
    Material.background: root.highlighted ? Theme.errorFill : Theme.surface
    Accessible.name: root.text
    Accessible.description: root.highlighted
        ? "Recommended now. Opens crisis lines, a grounding exercise and your safety plan"
        : "Opens crisis lines, a grounding exercise and your safety plan"

    contentItem: RowLayout {
        spacing: 6
        Icon {
            name: "support"
            size: 18
            color: root.highlighted ? Theme.onPrimary : Theme.errorText
        }
        Label {
            text: root.text
            font: Theme.titleSmall
            color: root.highlighted ? Theme.onPrimary : Theme.errorText
        }
    }
    background: Rectangle {
        implicitHeight: 36
        radius: 18
        color: root.highlighted ? Theme.errorFill : Theme.surface
        border.width: root.visualFocus ? 3 : (root.highlighted ? 0 : 1)
        border.color: root.visualFocus ? Theme.textPrimary : Theme.error
    }

    onClicked: sheet.open()

    CrisisHelpSheet {
        id: sheet
    }
}

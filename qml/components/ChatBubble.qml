pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// One message of the conversation: the user's on the right after a person avatar's place,
// the companion's on the left after its own avatar.
Item {
    id: root

    required property string text
    required property bool isUser

    implicitHeight: Math.max(bubble.height, 36)

    RowLayout {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        layoutDirection: root.isUser ? Qt.RightToLeft : Qt.LeftToRight
        spacing: 8

        Rectangle {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 36
            implicitHeight: 36
            radius: 18
            color: Theme.primary
            Icon {
                anchors.centerIn: parent
                name: root.isUser ? "person" : "psychology"
                size: 20
                color: Theme.onPrimary
            }
        }

        Rectangle {
            id: bubble
            objectName: root.isUser ? "userBubble" : "companionBubble"
            Layout.maximumWidth: root.width - 24 - 36 - 8 - 48
            implicitWidth: Math.min(label.implicitWidth, Layout.maximumWidth - 28) + 28
            implicitHeight: label.implicitHeight + 20
            Layout.preferredWidth: implicitWidth
            Layout.preferredHeight: implicitHeight
            radius: 16
            color: root.isUser ? Theme.primary : Theme.surface
            border.width: root.isUser ? 0 : 1
            border.color: Theme.hairline

            Label {
                id: label
                objectName: "bubbleText"
                x: 14
                y: 10
                width: parent.width - 28
                text: root.text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.bodyLarge
                color: root.isUser ? Theme.onPrimary : Theme.textPrimary
            }
        }

        Item { Layout.fillWidth: true }
    }
}

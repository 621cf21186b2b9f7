pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// One message of the conversation: the user's on the right after a person avatar's place,
// the companion's on the left after its own avatar. A reply that can take feedback shows
// "helpful" and "not helpful" beneath it; choosing the marked one again takes it back.
Item {
    id: root

    required property int index
    required property string text
    required property bool isUser
    required property bool offersFeedback
    // "good", "bad" or "" for none yet.
    required property string feedback

    signal feedbackChosen(int row, string choice)

    implicitHeight: Math.max(bubble.height, 36) + (feedbackRow.visible ? feedbackRow.implicitHeight + 4 : 0)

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
                // Who wrote it, which the bubble's side and colour tell only to the eye.
                Accessible.name: (root.isUser ? "You: " : "Vovedi: ") + root.text
            }
        }

        Item { Layout.fillWidth: true }
    }

    Row {
        id: feedbackRow
        objectName: "feedbackRow"
        visible: root.offersFeedback && !root.isUser
        x: 12 + 36 + 8
        y: Math.max(bubble.height, 36) + 4
        spacing: 4

        Repeater {
            model: [
                { choice: "good", icon: "thumb_up", label: "Helpful", name: "helpfulButton" },
                { choice: "bad", icon: "thumb_down", label: "Not helpful", name: "notHelpfulButton" }
            ]
            delegate: ToolButton {
                id: button
                required property var modelData
                readonly property bool chosen: root.feedback === button.modelData.choice
                objectName: button.modelData.name
                implicitWidth: 32
                implicitHeight: 32
                contentItem: Icon {
                    name: button.modelData.icon
                    size: 18
                    color: button.chosen ? Theme.primary : Theme.subtleText
                }
                ToolTip.text: button.modelData.label
                ToolTip.visible: hovered
                Accessible.name: button.modelData.label
                Accessible.checkable: true
                Accessible.checked: button.chosen
                onClicked: root.feedbackChosen(root.index, button.chosen ? "" : button.modelData.choice)
            }
        }
    }
}

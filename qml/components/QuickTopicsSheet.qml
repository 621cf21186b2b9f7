pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The sheet of quick topics that rises from the bottom of the chat screen.
Drawer {
    id: root
    // The keyboard moves into the sheet while it is open, so Escape closes it.
    focus: true

    property var topics: []
    signal topicChosen(string topic)
    signal encouragementChosen()

    objectName: "quickTopicsSheet"
    edge: Qt.BottomEdge
    modal: true
    height: content.implicitHeight + 48
    background: Rectangle {
        color: Theme.surface
        radius: 16
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }

    ColumnLayout {
        id: content
        anchors.fill: parent
        anchors.margins: 24
        spacing: 12

        Label {
            text: "Mental Health Topics"
            font: Theme.headlineSmall
            color: Theme.textPrimary
        }
        Label {
            Layout.fillWidth: true
            wrapMode: Text.Wrap
            text: "Tap any topic to start a conversation"
            font: Theme.bodyMedium
            color: Theme.subtleText
        }
        Flow {
            Layout.fillWidth: true
            spacing: 8
            Repeater {
                model: root.topics
                delegate: Button {
                    id: chip
                    required property string modelData
                    objectName: "topicChip"
                    flat: false
                    Material.background: Theme.background
                    contentItem: RowLayout {
                        spacing: 6
                        Icon { name: "psychology"; size: 16; color: Theme.primary }
                        Label { text: chip.modelData; font: Theme.bodyMedium; color: Theme.textPrimary }
                    }
                    text: chip.modelData
                    onClicked: root.topicChosen(chip.modelData)
                }
            }
        }
        Button {
            objectName: "encouragementButton"
            Layout.fillWidth: true
            Layout.topMargin: 8
            highlighted: true
            Material.accent: Theme.encouragement
            text: "Get Encouragement"
            contentItem: RowLayout {
                spacing: 8
                Item { Layout.fillWidth: true }
                Icon { name: "favorite"; size: 20; color: Theme.onPrimary }
                Label { text: "Get Encouragement"; color: Theme.onPrimary; font: Theme.titleMedium }
                Item { Layout.fillWidth: true }
            }
            onClicked: root.encouragementChosen()
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// The completed meditation runs, newest first, in a sheet that rises from the bottom edge.
Drawer {
    id: root
    // The keyboard moves into the sheet while it is open, so Escape closes it.
    focus: true

    required property MeditationScreenState meditation

    objectName: "sessionHistorySheet"
    edge: Qt.BottomEdge
    modal: true
    height: (parent ? parent.height : 600) * 0.6
    width: parent ? parent.width : 400
    background: Rectangle {
        color: Theme.surface
        radius: 16
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 8

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Session History"
                font: Theme.headlineSmall
                color: Theme.textPrimary
            }
            ToolButton {
                objectName: "historyCloseButton"
                contentItem: Icon { name: "close"; color: Theme.textPrimary }
                Accessible.name: "Close"
                onClicked: root.close()
            }
        }

        Label {
            objectName: "historyEmpty"
            visible: root.meditation.history.length === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            text: "No completed sessions yet"
            font: Theme.bodyLarge
            color: Theme.textSecondary
        }

        ListView {
            objectName: "historyList"
            visible: root.meditation.history.length > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 4
            model: root.meditation.history
            delegate: RowLayout {
                id: row
                required property var modelData
                width: ListView.view.width
                spacing: 12
                Icon {
                    name: "self_improvement"
                    color: Theme.primary
                }
                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 2
                    Label {
                        text: row.modelData.title
                        font: Theme.titleMedium
                        color: Theme.textPrimary
                    }
                    Label {
                        objectName: "historyDetail"
                        text: row.modelData.detail
                        font: Theme.bodyMedium
                        color: Theme.textSecondary
                    }
                }
                Label {
                    objectName: "historyDate"
                    visible: row.modelData.date !== ""
                    text: row.modelData.date
                    font: Theme.bodySmall
                    color: Theme.textSecondary
                }
            }
        }
    }
}

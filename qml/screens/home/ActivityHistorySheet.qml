pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// The whole activity feed, newest first, in a sheet from the bottom edge over 70 % of the
// window. It follows the feed while open.
Drawer {
    id: root
    // The keyboard moves into the sheet while it is open, so Escape closes it.
    focus: true

    // The dashboard's state, whose feed rows the sheet lists.
    required property SmartHubScreenState hub

    edge: Qt.BottomEdge
    width: root.parent ? root.parent.width : 0
    height: root.parent ? root.parent.height * 0.7 : 0
    // Opened by "View All" only, never by a drag from the window's edge.
    dragMargin: 0
    modal: true

    // Rounded at the top only: the bottom corners lie below the window's edge.
    background: Rectangle {
        color: Theme.background
        radius: 16
        height: root.height + 16
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 12

        RowLayout {
            Layout.fillWidth: true
            Label {
                Layout.fillWidth: true
                text: "Activity History"
                font.pixelSize: Theme.titleLarge.pixelSize
                font.bold: true
                color: Theme.textPrimary
            }
            ToolButton {
                objectName: "closeHistoryButton"
                contentItem: Icon { name: "close"; color: Theme.textPrimary }
                Accessible.name: "Close"
                onClicked: root.close()
            }
        }

        ListView {
            id: list
            objectName: "historyList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: list.count > 0
            clip: true
            spacing: 16
            boundsBehavior: Flickable.StopAtBounds
            model: root.hub.allActivities
            ScrollBar.vertical: ScrollBar {}
            delegate: ActivityRow {
                required property var modelData
                width: ListView.view.width
                activity: modelData
            }
        }
        Label {
            objectName: "noActivitiesText"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: list.count === 0
            text: "No activities yet"
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font: Theme.bodyLarge
            color: Theme.subtleText
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// One entry of the activity feed, the same on the dashboard and in the history sheet: the
// type's icon in a tinted square, the title, the description and how long ago.
RowLayout {
    id: row

    // A row of the dashboard's state: icon, title, description, time.
    required property var activity

    objectName: "activityRow"
    spacing: 12
    Accessible.role: Accessible.ListItem
    Accessible.name: row.activity.title + ", " + row.activity.description + ", " + row.activity.time

    Rectangle {
        Layout.alignment: Qt.AlignTop
        implicitWidth: 40
        implicitHeight: 40
        radius: 8
        color: Theme.faded(Theme.primary, 0.1)
        Text {
            anchors.centerIn: parent
            text: row.activity.icon
            font.family: "Noto Color Emoji"
            font.pixelSize: 20
        }
    }
    ColumnLayout {
        Layout.fillWidth: true
        spacing: 2
        Label {
            objectName: "activityTitle"
            Layout.fillWidth: true
            text: row.activity.title
            font: Theme.titleSmall
            color: Theme.textPrimary
            elide: Text.ElideRight
        }
        Label {
            objectName: "activityDescription"
            Layout.fillWidth: true
            text: row.activity.description
            font: Theme.bodyMedium
            color: Theme.textSecondary
            elide: Text.ElideRight
        }
        Label {
            objectName: "activityTime"
            text: row.activity.time
            font: Theme.bodySmall
            color: Theme.primary
        }
    }
}

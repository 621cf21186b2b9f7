pragma ComponentBehavior: Bound
import QtCore
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Dialogs
import QtQuick.Layouts
import Vovedi

// Settings' "Your data": the export of every store into one file of the user's choice, and the
// backups of the data folder (a snapshot now, the list, a restore that restarts the
// application, asked for through restoreRequested). Drawn on the settings' navy card.
ColumnLayout {
    id: root

    required property BackupService backups
    required property ExportService exporter

    // The user chose to restore a backup; the screen asks before anything is done.
    signal restoreRequested(name: string, when: string)

    spacing: 8

    RowLayout {
        Layout.margins: 8
        spacing: 12
        Icon { name: "backup"; color: "white" }
        Label {
            Layout.fillWidth: true
            text: "Your data"
            color: "white"
            font.bold: true
            font.pixelSize: 18
            Accessible.role: Accessible.Heading
        }
    }

    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        text: "Take everything you have written and recorded with you: one file you can keep or bring to another computer."
        color: Theme.nightMuted
        font: Theme.bodySmall
        wrapMode: Text.Wrap
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        spacing: 12
        Button {
            objectName: "exportButton"
            text: "Export…"
            enabled: !root.exporter.busy
            onClicked: exportDialog.open()
        }
        CheckBox {
            id: withRecordings
            objectName: "exportWithRecordings"
            Layout.fillWidth: true
            text: "Include voice recordings"
            Material.foreground: "white"
        }
        BusyIndicator {
            objectName: "exportBusy"
            visible: root.exporter.busy
            running: visible
            implicitWidth: 32
            implicitHeight: 32
            Accessible.name: "Exporting"
        }
    }

    FileDialog {
        id: exportDialog
        objectName: "exportDialog"
        title: "Export your data"
        fileMode: FileDialog.SaveFile
        defaultSuffix: withRecordings.checked ? "zip" : "json"
        nameFilters: withRecordings.checked ? ["Vovedi export with recordings (*.zip)"]
                                            : ["Vovedi export (*.json)"]
        currentFolder: StandardPaths.writableLocation(StandardPaths.DocumentsLocation)
        onAccepted: root.exporter.exportTo(exportDialog.selectedFile, withRecordings.checked)
    }

    Label {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        text: "A backup of your data is kept each day you use Vovedi; the last seven are kept."
        color: Theme.nightMuted
        font: Theme.bodySmall
        wrapMode: Text.Wrap
    }

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 8
        Layout.rightMargin: 8
        spacing: 12
        Button {
            objectName: "backUpNowButton"
            text: "Back up now"
            enabled: !root.backups.busy
            onClicked: root.backups.backUpNow()
        }
        BusyIndicator {
            objectName: "backupBusy"
            visible: root.backups.busy
            running: visible
            implicitWidth: 32
            implicitHeight: 32
            Accessible.name: "Backing up"
        }
        Label {
            Layout.fillWidth: true
            visible: root.backups.busy
            text: "Backing up…"
            color: "white"
        }
    }

    Label {
        objectName: "noBackupsLabel"
        Layout.leftMargin: 8
        visible: root.backups.snapshots.length === 0
        text: "No backups yet"
        color: Theme.nightMuted
    }

    // A positioner, not the layout itself: the rows are rebuilt whenever the list changes.
    Column {
        objectName: "backupList"
        Layout.fillWidth: true
        Repeater {
            model: root.backups.snapshots
            delegate: ItemDelegate {
                id: backupRow
                required property var modelData
                width: parent?.width ?? 0
                objectName: "backupRow_" + backupRow.modelData.name
                Accessible.name: backupRow.modelData.when + ", " + backupRow.modelData.size
                                 + (backupRow.modelData.beforeRestore ? ", before restore" : "")
                contentItem: RowLayout {
                    spacing: 12
                    Icon { name: backupRow.modelData.beforeRestore ? "history" : "inventory_2"; color: "white" }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            Layout.fillWidth: true
                            text: backupRow.modelData.when
                            color: "white"
                            font: Theme.titleSmall
                            elide: Text.ElideRight
                        }
                        Label {
                            Layout.fillWidth: true
                            text: backupRow.modelData.size
                                  + (backupRow.modelData.beforeRestore ? " · before restore" : "")
                            color: Theme.nightMuted
                            font: Theme.bodySmall
                        }
                    }
                    Button {
                        objectName: "restoreButton_" + backupRow.modelData.name
                        text: "Restore"
                        flat: true
                        enabled: !root.backups.busy
                        Accessible.name: "Restore the backup of " + backupRow.modelData.when
                        onClicked: root.restoreRequested(backupRow.modelData.name, backupRow.modelData.when)
                    }
                }
            }
        }
    }

    // A backup taken elsewhere (the daily one, a restore's) shows when the section is shown again.
    Component.onCompleted: root.backups.refresh()
}

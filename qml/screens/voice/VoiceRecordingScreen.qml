pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The voice memo tab: the microphone permission, the start/stop button that records a memo,
// the saved memos with play and delete, and the settings and storage dialogs.
ScreenPage {
    id: root

    objectName: "voiceRecordingScreen"
    screenState: voice
    background: Rectangle { color: Theme.background }

    VoiceRecordingScreenState {
        id: voice
        objectName: "voiceState"
        voice: VoiceService
        activity: ActivityService
        devices: MemoDevices
        clock: AppClock
        onSaveDialogRequested: {
            titleField.text = "";
            saveDialog.open();
        }
        onSaveDialogCloseRequested: saveDialog.close()
        onPermissionSettingsRequested: permissionDialog.open()
    }

    header: ToolBar {
        Material.background: Theme.appBarBackground
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            spacing: 8

            Label {
                Layout.fillWidth: true
                text: "Voice Recording"
                font: Theme.titleLarge
                color: Theme.appBarForeground
            }
            ToolButton {
                objectName: "voiceSettingsButton"
                contentItem: Icon { name: "settings"; color: Theme.appBarForeground }
                ToolTip.visible: hovered
                ToolTip.text: "Settings"
                Accessible.name: "Settings"
                onClicked: settingsDialog.open()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // The recording panel.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.margins: 24
            spacing: 12

            Icon {
                objectName: "recordingIcon"
                Layout.alignment: Qt.AlignHCenter
                name: voice.recording ? "mic" : "mic_none"
                size: 96
                color: voice.recording ? Theme.error : Theme.faded(Theme.primary, 0.5)
            }
            Label {
                objectName: "recordingHeading"
                Layout.alignment: Qt.AlignHCenter
                text: voice.recording ? "Recording..." : "Voice Memos"
                font: Theme.headlineSmall
                color: Theme.textPrimary
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: voice.recording ? "Tap stop when you're done" : "Record your thoughts and reflections"
                font: Theme.bodyMedium
                color: Theme.textSecondary
            }
            Button {
                id: recordButton
                objectName: "recordButton"
                Layout.alignment: Qt.AlignHCenter
                text: voice.recording ? "Stop Recording" : "Start Recording"
                Accessible.name: recordButton.text
                onClicked: voice.toggleRecording()
                background: Rectangle {
                    implicitWidth: 200
                    implicitHeight: 48
                    radius: 24
                    color: voice.recording ? Theme.error : Theme.primary
                    // The keyboard focus ring.
                    border.width: recordButton.visualFocus ? 3 : 0
                    border.color: Theme.textPrimary
                }
                contentItem: RowLayout {
                    spacing: 8
                    Icon {
                        name: voice.recording ? "stop" : "mic"
                        color: Theme.onPrimary
                    }
                    Label {
                        text: recordButton.text
                        font.bold: true
                        color: Theme.onPrimary
                    }
                }
            }
        }

        // No memos yet.
        ColumnLayout {
            objectName: "memosEmpty"
            visible: voice.memoCount === 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            spacing: 8
            Item { Layout.fillHeight: true }
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: "music_note"
                size: 64
                color: Theme.faded(Theme.primary, 0.3)
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "No voice memos yet"
                font: Theme.titleMedium
                color: Theme.textPrimary
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: "Start recording to create your first memo"
                font: Theme.bodyMedium
                color: Theme.subtleText
            }
            Item { Layout.fillHeight: true }
        }

        ListView {
            objectName: "memoList"
            visible: voice.memoCount > 0
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: voice.memos
            delegate: MemoCard {
                id: memoCard
                playing: voice.playing
                onPlayRequested: voice.playMemo(memoCard.modelData.id)
                onDeleteRequested: deleteDialog.ask(memoCard.modelData.id, memoCard.modelData.title)
            }
        }
    }

    component MemoCard: Rectangle {
        id: card
        required property var modelData
        // The list's one playing flag: every card shows it.
        property bool playing: false
        signal playRequested()
        signal deleteRequested()
        objectName: "memoCard_" + card.modelData.id
        width: ListView.view.width - 32
        x: 16
        implicitHeight: cardRow.implicitHeight + 24
        radius: Theme.cardRadius
        color: Theme.surface

        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12

            Rectangle {
                implicitWidth: 40
                implicitHeight: 40
                radius: 20
                color: Theme.faded(Theme.primary, 0.1)
                Icon {
                    anchors.centerIn: parent
                    name: "music_note"
                    color: Theme.primary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "memoTitle"
                    Layout.fillWidth: true
                    elide: Text.ElideRight
                    text: card.modelData.title
                    font: Theme.titleMedium
                    color: Theme.textPrimary
                }
                Label {
                    objectName: "memoDetail"
                    text: card.modelData.detail
                    font: Theme.bodySmall
                    color: Theme.textSecondary
                }
            }
            ToolButton {
                id: playButton
                objectName: "playButton"
                readonly property string iconName: card.playing ? "pause" : "play_arrow"
                Accessible.name: card.playing ? "Pause" : "Play"
                contentItem: Icon { name: playButton.iconName; color: Theme.primary }
                onClicked: card.playRequested()
            }
            ToolButton {
                objectName: "deleteButton"
                Accessible.name: "Delete"
                contentItem: Icon { name: "delete_outline"; color: Theme.error }
                onClicked: card.deleteRequested()
            }
        }
    }

    ConfirmDialog {
        id: permissionDialog
        objectName: "permissionDialog"
        title: "Permission Required"
        text: "Microphone permission is required to record voice memos. Please enable it in your device settings."
        confirmText: "Open Settings"
        onConfirmed: voice.openAppSettings()
    }

    Dialog {
        id: saveDialog
        objectName: "saveDialog"
        title: "Save Voice Memo"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape
        onRejected: voice.discardRecording()

        ColumnLayout {
            spacing: 4
            Label {
                text: "Memo Title"
                font: Theme.bodySmall
                color: Theme.inputLabel
            }
            TextField {
                id: titleField
                objectName: "memoTitleField"
                Layout.preferredWidth: Math.min(360, root.width - 96)
                placeholderText: "Enter a title for your memo"
                Accessible.name: "Memo Title"
                selectByMouse: true
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "saveDialogCancel"
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "saveDialogConfirm"
                text: "Save"
                flat: true
                // Not an accepting role: the dialog stays until the memo is saved.
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: voice.saveMemo(titleField.text)
            }
        }
    }

    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"
        property string memoId
        function ask(id: string, title: string) {
            deleteDialog.memoId = id;
            deleteDialog.text = "Are you sure you want to delete \"" + title + "\"?";
            deleteDialog.open();
        }
        title: "Delete Memo"
        confirmText: "Delete"
        onConfirmed: voice.deleteMemo(deleteDialog.memoId)
    }

    Dialog {
        id: settingsDialog
        objectName: "settingsDialog"
        title: "Voice Recording Settings"
        anchors.centerIn: parent
        modal: true
        standardButtons: Dialog.Close

        ColumnLayout {
            spacing: 8
            RowLayout {
                spacing: 12
                Icon { name: "mic"; color: Theme.primary }
                ColumnLayout {
                    spacing: 2
                    Label { text: "Microphone Permission"; color: Theme.textPrimary }
                    Label {
                        objectName: "permissionText"
                        text: voice.permissionGranted ? "Granted" : "Not granted"
                        color: Theme.textSecondary
                    }
                }
                Button {
                    objectName: "requestPermissionButton"
                    text: "Request"
                    onClicked: {
                        settingsDialog.close();
                        voice.requestPermission();
                    }
                }
            }
            ItemDelegate {
                objectName: "storageRow"
                Layout.fillWidth: true
                onClicked: {
                    settingsDialog.close();
                    storageDialog.open();
                }
                contentItem: RowLayout {
                    spacing: 12
                    Icon { name: "storage"; color: Theme.primary }
                    ColumnLayout {
                        spacing: 2
                        Label { text: "Storage"; color: Theme.textPrimary }
                        Label { text: "Manage recorded memos"; color: Theme.textSecondary }
                    }
                }
            }
        }
    }

    Dialog {
        id: storageDialog
        objectName: "storageDialog"
        title: "Storage Information"
        anchors.centerIn: parent
        modal: true
        standardButtons: Dialog.Ok

        ColumnLayout {
            spacing: 8
            Label {
                objectName: "storageCount"
                text: "Total Memos: " + voice.memoCount
                color: Theme.textPrimary
            }
            Label { text: "Estimated Storage: 2.3 MB"; color: Theme.textPrimary }
            Label { text: "Voice memos are stored locally on your device."; color: Theme.textSecondary }
        }
    }
}

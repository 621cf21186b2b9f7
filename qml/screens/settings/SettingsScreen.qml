pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The settings: light or dark look, the PIN change, reminders, the backups of the user's data,
// the addresses and keys of the outside services, and whether the chat speaks its replies. Its
// own fixed dark navy look, whatever the theme. A page pushed over the home screen.
ScreenPage {
    id: root

    // A row that opens a page of its own asks for it here; the home screen pushes it.
    signal pageRequested(Component page)

    objectName: "settingsScreen"
    screenState: settings
    background: Rectangle { color: Theme.navyPage }
    Material.theme: Material.Dark

    SettingsScreenState {
        id: settings
        objectName: "settingsState"
        themeProvider: ThemeProvider
        auth: AuthService
        outsideServices: OutsideServicesSettings
        backups: BackupService
        exporter: ExportService
        onPinDialogCloseRequested: pinDialog.close()
        onKeySaved: which => (which === "chat" ? chatKeyField : voiceKeyField).text = ""
    }

    header: ToolBar {
        Material.background: Theme.navyBar
        Material.foreground: "white"
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: backButton.visible ? 0 : 16
            spacing: 8
            ToolButton {
                id: backButton
                objectName: "settingsBackButton"
                visible: root.StackView.view !== null
                contentItem: Icon { name: "arrow_back"; color: "white" }
                Accessible.name: "Back"
                onClicked: root.StackView.view.pop()
            }
            Label {
                objectName: "settingsTitle"
                Layout.fillWidth: true
                text: "Settings"
                font: Theme.titleLarge
                color: "white"
            }
        }
    }

    Component { id: safetyPlanPage; SafetyPlanScreen {} }

    component NavyCard: Rectangle {
        default property alias content: column.data
        property alias spacing: column.spacing
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 24
        radius: Theme.cardRadius
        color: Theme.navyCard
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 12
            spacing: 4
        }
    }

    component SettingRow: ItemDelegate {
        id: row
        property string iconName
        property string title
        property string subtitle
        Layout.fillWidth: true
        contentItem: RowLayout {
            spacing: 16
            Icon { name: row.iconName; color: "white"; size: 24 }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label { text: row.title; color: "white"; font: Theme.titleSmall }
                Label {
                    objectName: row.objectName + "Subtitle"
                    text: row.subtitle
                    color: Theme.nightMuted
                    font: Theme.bodySmall
                }
            }
        }
    }

    // A masked field for a key: never filled from the store, only "Set" or "Not set" beside it.
    component KeyRow: ColumnLayout {
        id: keyRow
        required property string title
        required property bool isSet
        property alias field: keyInput
        property alias text: keyInput.text
        // Save (with the typed key) or Remove (with empty text).
        signal saveRequested(key: string)
        Layout.fillWidth: true
        spacing: 4
        RowLayout {
            Layout.fillWidth: true
            Label { Layout.fillWidth: true; text: keyRow.title; color: "white"; font: Theme.titleSmall }
            Label {
                objectName: keyRow.objectName + "Status"
                text: keyRow.isSet ? "Set" : "Not set"
                color: keyRow.isSet ? Theme.success : Theme.nightMuted
                font: Theme.bodySmall
            }
        }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: keyInput
                objectName: keyRow.objectName + "Field"
                Layout.fillWidth: true
                placeholderText: keyRow.isSet ? "Enter a new key to replace it" : "Enter the key"
                echoMode: TextInput.Password
                passwordCharacter: "•"
                passwordMaskDelay: 0
                inputMethodHints: Qt.ImhSensitiveData | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                Accessible.name: keyRow.title
            }
            Button {
                objectName: keyRow.objectName + "Save"
                text: "Save"
                enabled: keyInput.text.trim().length > 0
                onClicked: keyRow.saveRequested(keyInput.text)
            }
            Button {
                objectName: keyRow.objectName + "Remove"
                text: "Remove"
                flat: true
                enabled: keyRow.isSet
                onClicked: keyRow.saveRequested("")
            }
        }
    }

    // An address with its default shown as the hint; empty means the default.
    component AddressRow: ColumnLayout {
        id: addressRow
        required property string title
        required property string stored
        required property string defaultText
        property alias text: addressInput.text
        signal saveRequested(text: string)
        Layout.fillWidth: true
        spacing: 4
        Label { text: addressRow.title; color: "white"; font: Theme.titleSmall }
        RowLayout {
            Layout.fillWidth: true
            TextField {
                id: addressInput
                objectName: addressRow.objectName + "Field"
                Layout.fillWidth: true
                text: addressRow.stored
                placeholderText: addressRow.defaultText
                inputMethodHints: Qt.ImhUrlCharactersOnly | Qt.ImhNoPredictiveText | Qt.ImhNoAutoUppercase
                Accessible.name: addressRow.title
            }
            Button {
                objectName: addressRow.objectName + "Save"
                text: "Save"
                onClicked: addressRow.saveRequested(addressInput.text)
            }
        }
    }

    Flickable {
        anchors.fill: parent
        clip: true
        contentHeight: content.implicitHeight + 32
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: content
            x: Math.max(16, (parent.width - Theme.contentMaxWidth) / 2)
            y: 16
            width: Math.min(parent.width - 32, Theme.contentMaxWidth)
            spacing: 16

            NavyCard {
                RowLayout {
                    Layout.margins: 8
                    spacing: 12
                    Icon { name: "settings"; color: "white" }
                    Label { text: "App Settings"; color: "white"; font.bold: true; font.pixelSize: Math.round(18 * Theme.textScale) }
                }
                SettingRow {
                    id: themeRow
                    objectName: "themeRow"
                    iconName: settings.isDarkMode ? "dark_mode" : "light_mode"
                    title: "Theme Mode"
                    subtitle: settings.isDarkMode ? "Dark Mode" : "Light Mode"
                    onClicked: settings.toggleTheme()
                    Switch {
                        id: themeSwitch
                        objectName: "themeSwitch"
                        anchors.right: parent.right
                        anchors.rightMargin: 8
                        anchors.verticalCenter: parent.verticalCenter
                        checked: settings.isDarkMode
                        Accessible.name: "Dark mode"
                        // Any change runs the toggle; the switch follows the flag again after it.
                        onToggled: {
                            settings.toggleTheme();
                            themeSwitch.checked = Qt.binding(() => settings.isDarkMode);
                        }
                    }
                }
                SettingRow {
                    objectName: "safetyPlanRow"
                    iconName: "health_and_safety"
                    title: "Safety plan"
                    subtitle: "Your warning signs, coping steps and people to call"
                    onClicked: root.pageRequested(safetyPlanPage)
                    Icon {
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow_forward_ios"
                        size: 16
                        color: "white"
                    }
                }
                SettingRow {
                    objectName: "changePinRow"
                    iconName: "lock"
                    title: "Change PIN"
                    subtitle: "Update your security PIN"
                    onClicked: pinDialog.openEmpty()
                    Icon {
                        anchors.right: parent.right
                        anchors.rightMargin: 16
                        anchors.verticalCenter: parent.verticalCenter
                        name: "arrow_forward_ios"
                        size: 16
                        color: "white"
                    }
                }
            }

            NavyCard {
                objectName: "remindersCard"
                spacing: 8
                RowLayout {
                    Layout.margins: 8
                    spacing: 12
                    Icon { name: "notifications"; color: "white" }
                    Label { text: "Reminders"; color: "white"; font.bold: true; font.pixelSize: Math.round(18 * Theme.textScale) }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    Label {
                        Layout.fillWidth: true
                        text: "Daily mood check-in reminder"
                        color: "white"
                        wrapMode: Text.Wrap
                    }
                    Switch {
                        objectName: "reminderSwitch"
                        checked: ReminderService.enabled
                        Accessible.name: "Daily mood check-in reminder"
                        onToggled: ReminderService.enabled = checked
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    enabled: ReminderService.enabled
                    Label {
                        Layout.fillWidth: true
                        text: "At"
                        color: "white"
                    }
                    TextField {
                        id: reminderTime
                        objectName: "reminderTimeField"
                        text: ReminderService.time
                        maximumLength: 5
                        inputMethodHints: Qt.ImhTime
                        validator: RegularExpressionValidator { regularExpression: /([01][0-9]|2[0-3]):[0-5][0-9]/ }
                        color: "white"
                        Accessible.name: "Reminder time, hours and minutes"
                        onEditingFinished: {
                            ReminderService.time = reminderTime.text;
                            reminderTime.text = Qt.binding(() => ReminderService.time);
                        }
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 8
                    Layout.rightMargin: 8
                    enabled: ReminderService.enabled
                    Label {
                        Layout.fillWidth: true
                        text: "Also remind me to write in the journal"
                        color: "white"
                        wrapMode: Text.Wrap
                    }
                    Switch {
                        objectName: "reminderJournalSwitch"
                        checked: ReminderService.includeJournal
                        Accessible.name: "Also remind me to write in the journal"
                        onToggled: ReminderService.includeJournal = checked
                    }
                }
            }

            NavyCard {
                objectName: "yourDataCard"
                YourDataSection {
                    Layout.fillWidth: true
                    backups: BackupService
                    exporter: ExportService
                    onRestoreRequested: (name, when) => restoreDialog.ask(name, when)
                }
            }

            NavyCard {
                objectName: "aiVoiceCard"
                spacing: 12
                RowLayout {
                    Layout.margins: 8
                    spacing: 12
                    Icon { name: "record_voice_over"; color: "white" }
                    Label { text: "AI and voice"; color: "white"; font.bold: true; font.pixelSize: Math.round(18 * Theme.textScale) }
                }
                KeyRow {
                    id: chatKeyField
                    objectName: "chatKey"
                    title: "Chat model key"
                    isSet: OutsideServicesSettings.chatKeySet
                    onSaveRequested: key => settings.saveKey("chat", key)
                }
                AddressRow {
                    objectName: "chatAddress"
                    title: "Chat model address"
                    stored: OutsideServicesSettings.chatAddress
                    defaultText: "https://api.openai.com"
                    onSaveRequested: text => settings.saveAddress("chat", text)
                }
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label { text: "Speak replies"; color: "white"; font: Theme.titleSmall }
                        Label {
                            Layout.fillWidth: true
                            text: "Read the AI model's replies aloud"
                            color: Theme.nightMuted
                            font: Theme.bodySmall
                            wrapMode: Text.Wrap
                        }
                    }
                    Switch {
                        id: speakRepliesSwitch
                        objectName: "speakRepliesSwitch"
                        checked: OutsideServicesSettings.speakReplies
                        Accessible.name: "Speak replies"
                        onToggled: {
                            settings.setSpeakReplies(speakRepliesSwitch.checked);
                            speakRepliesSwitch.checked = Qt.binding(() => OutsideServicesSettings.speakReplies);
                        }
                    }
                }
                KeyRow {
                    id: voiceKeyField
                    objectName: "voiceKey"
                    title: "Voice synthesis key"
                    isSet: OutsideServicesSettings.voiceKeySet
                    onSaveRequested: key => settings.saveKey("voice", key)
                }
                AddressRow {
                    objectName: "voiceAddress"
                    title: "Voice synthesis address"
                    stored: OutsideServicesSettings.voiceAddress
                    defaultText: "https://api.elevenlabs.io"
                    onSaveRequested: text => settings.saveAddress("voice", text)
                }
                AddressRow {
                    objectName: "voiceId"
                    title: "Voice synthesis voice"
                    stored: OutsideServicesSettings.voiceId
                    defaultText: "B4HGJjgLKSwkT8L96JWH"
                    onSaveRequested: text => settings.saveVoiceId(text)
                }
                AddressRow {
                    objectName: "soundServerHost"
                    title: "Sound server host"
                    stored: OutsideServicesSettings.soundServerHost
                    defaultText: "127.0.0.1"
                    onSaveRequested: text => settings.saveAddress("soundServer", text)
                }
            }
        }
    }

    ConfirmDialog {
        id: restoreDialog
        objectName: "restoreDialog"

        property string snapshotName

        function ask(name, when) {
            restoreDialog.snapshotName = name;
            restoreDialog.text = "Vovedi will close and start again with your data as it was on " + when
                    + ". Your data as it is now is kept as a backup first, so you can undo this.";
            restoreDialog.open();
        }

        title: "Restore this backup?"
        confirmText: "Restore and restart"
        onConfirmed: BackupService.restore(restoreDialog.snapshotName)
    }

    Dialog {
        id: pinDialog
        objectName: "changePinDialog"
        title: "Change PIN"
        anchors.centerIn: parent
        modal: true
        closePolicy: Popup.CloseOnEscape

        function openEmpty() {
            currentPin.text = "";
            newPin.text = "";
            confirmPin.text = "";
            pinDialog.open();
        }

        ColumnLayout {
            width: Math.min(360, root.width - 96)
            spacing: 12
            PinField {
                id: currentPin
                objectName: "currentPinField"
                Layout.fillWidth: true
                label: "Current PIN"
                hint: "Enter your current PIN"
            }
            PinField {
                id: newPin
                objectName: "newPinField"
                Layout.fillWidth: true
                label: "New PIN"
                hint: "Enter your new PIN"
            }
            PinField {
                id: confirmPin
                objectName: "confirmPinField"
                Layout.fillWidth: true
                label: "Confirm New PIN"
                hint: "Confirm your new PIN"
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "changePinCancel"
                text: "Cancel"
                flat: true
                onClicked: pinDialog.close()
            }
            Button {
                objectName: "changePinConfirm"
                text: "Change PIN"
                flat: true
                enabled: !settings.changingPin
                onClicked: settings.changePin(currentPin.text, newPin.text, confirmPin.text)
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The mood check-in: a score from 1 to 10, what the user was doing and where, a note, and the
// five newest check-ins below. A tab of the home screen, and a page of its own when pushed.
ScreenPage {
    id: root

    objectName: "moodTrackingScreen"
    screenState: moodState
    background: Rectangle { color: Theme.background }

    MoodTrackingScreenState {
        id: moodState
        objectName: "moodState"
        mood: MoodService
        activity: ActivityService
        clock: AppClock
        onDeleteRequested: (id, date) => deleteDialog.ask(id, date)
    }

    header: ToolBar {
        Material.background: Theme.appBarBackground
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: backButton.visible ? 0 : 16
            spacing: 8

            ToolButton {
                id: backButton
                objectName: "moodBackButton"
                // Only when the screen is a page of its own on the navigation stack.
                visible: root.StackView.view !== null
                contentItem: Icon { name: "arrow_back"; color: Theme.appBarForeground }
                Accessible.name: "Back"
                onClicked: root.StackView.view.pop()
            }
            Label {
                objectName: "moodTitle"
                Layout.fillWidth: true
                text: "Mood Tracking"
                font: Theme.titleLarge
                color: Theme.appBarForeground
            }
            ToolButton {
                objectName: "analyticsButton"
                contentItem: Icon { name: "analytics"; color: Theme.appBarForeground }
                ToolTip.visible: hovered
                ToolTip.text: "Mood Analytics"
                Accessible.name: "Mood Analytics"
                onClicked: analytics.open()
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "moodScroller"
        anchors.fill: parent
        contentWidth: scroller.width
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: body
            x: (scroller.width - body.width) / 2
            width: Math.min(scroller.width - 32, Theme.contentMaxWidth)
            spacing: 20

            Item { Layout.preferredHeight: 4 }

            // The score.
            Label {
                text: "How are you feeling?"
                font: Theme.headlineSmall
                color: Theme.textPrimary
            }
            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                Repeater {
                    model: 10
                    delegate: AbstractButton {
                        id: face
                        required property int index
                        readonly property int score: face.index + 1
                        readonly property bool selected: moodState.selectedScore === face.score

                        objectName: "faceButton" + face.score
                        Layout.fillWidth: true
                        Layout.maximumWidth: 52
                        Layout.preferredHeight: face.width
                        Layout.alignment: Qt.AlignHCenter
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: "Score " + face.score + ", " + moodState.bandFor(face.score)
                        Accessible.checked: face.selected
                        onClicked: moodState.selectedScore = face.score

                        background: Rectangle {
                            radius: face.width / 2
                            color: face.selected ? Theme.primary : Theme.faded(Theme.neutral, 0.25)
                            // The keyboard focus ring.
                            border.width: face.visualFocus ? 3 : 0
                            border.color: Theme.textPrimary
                        }
                        contentItem: Text {
                            text: moodState.faceFor(face.score)
                            font.family: "Noto Color Emoji"
                            font.pixelSize: Math.max(12, face.width * 0.45)
                            horizontalAlignment: Text.AlignHCenter
                            verticalAlignment: Text.AlignVCenter
                        }
                    }
                }
            }
            RowLayout {
                Layout.fillWidth: true
                Layout.topMargin: -12
                Label { text: "Terrible"; font: Theme.bodySmall; color: Theme.textSecondary }
                Item { Layout.fillWidth: true }
                Label { text: "Excellent"; font: Theme.bodySmall; color: Theme.textSecondary }
            }

            // What the user was doing, and where.
            Label {
                text: "What were you doing?"
                font: Theme.titleMedium
                color: Theme.textPrimary
            }
            ChipRow {
                Layout.fillWidth: true
                kind: "activity"
                options: moodState.activityOptions
                selectedOption: moodState.selectedActivity
                onToggled: option => moodState.toggleActivity(option)
            }
            Label {
                text: "Where were you?"
                font: Theme.titleMedium
                color: Theme.textPrimary
            }
            ChipRow {
                Layout.fillWidth: true
                kind: "location"
                options: moodState.locationOptions
                selectedOption: moodState.selectedLocation
                onToggled: option => moodState.toggleLocation(option)
            }

            // The note.
            Label {
                text: "Additional Notes (Optional)"
                font: Theme.titleMedium
                color: Theme.textPrimary
            }
            TextArea {
                id: notesField
                objectName: "notesField"
                Layout.fillWidth: true
                // Three lines tall.
                Layout.preferredHeight: Math.max(notesField.implicitHeight,
                    3 * notesField.font.pixelSize * 1.5 + notesField.topPadding + notesField.bottomPadding)
                placeholderText: "How was your day? What made you feel this way?"
                wrapMode: TextEdit.Wrap
                inputMethodHints: Qt.ImhMultiLine
                text: moodState.notes
                onTextChanged: moodState.notes = notesField.text
                Accessible.name: "Additional notes"
                background: Rectangle {
                    radius: Theme.inputRadius
                    color: Theme.inputFill
                    border.width: notesField.activeFocus ? 2 : 1
                    border.color: notesField.activeFocus ? Theme.inputFocusedBorder : Theme.inputBorder
                }
            }

            Button {
                objectName: "saveMoodButton"
                Layout.fillWidth: true
                text: "Save Mood Entry"
                enabled: !moodState.saving
                highlighted: true
                onClicked: moodState.save()
            }

            // The newest check-ins.
            Label {
                text: "Recent Moods"
                font: Theme.titleMedium
                color: Theme.textPrimary
            }
            Label {
                objectName: "noMoodsText"
                visible: moodState.recentEntries.length === 0
                text: "No mood entries yet"
                font: Theme.bodyMedium
                color: Theme.subtleText
            }
            // In a positioner, not straight in the layout: the list is rebuilt when the
            // check-ins finish loading, often while this tab is hidden, and Qt 6.4's layouts
            // can keep a deleted delegate from such a change and crash on it later.
            Column {
                Layout.fillWidth: true
                spacing: 12
                Repeater {
                    objectName: "recentMoods"
                    model: moodState.recentEntries
                    delegate: MoodCard {
                        width: parent?.width ?? 0
                        onDeleteRequested: (id, date) => moodState.requestDelete(id, date)
                    }
                }
            }

            Item { Layout.preferredHeight: 16 }
        }
    }

    // One selectable chip per option; choosing the chosen one clears it.
    component ChipRow: Flow {
        id: chips
        required property string kind
        required property list<string> options
        required property string selectedOption
        signal toggled(string option)

        spacing: 8
        Repeater {
            model: chips.options
            delegate: Button {
                id: chip
                required property string modelData
                readonly property bool selected: chips.selectedOption === chip.modelData

                objectName: chips.kind + "Chip_" + chip.modelData
                text: chip.modelData
                flat: true
                Accessible.role: Accessible.CheckBox
                Accessible.checked: chip.selected
                onClicked: chips.toggled(chip.modelData)
                background: Rectangle {
                    implicitHeight: 36
                    radius: 8
                    color: chip.selected ? Theme.faded(Theme.primary, 0.2) : "transparent"
                    border.width: chip.visualFocus ? 2 : 1
                    border.color: chip.visualFocus ? Theme.textPrimary : chip.selected ? Theme.primary : Theme.divider
                }
                contentItem: Label {
                    text: chip.text
                    font: Theme.bodyMedium
                    color: chip.selected ? Theme.primary : Theme.textPrimary
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }

    // A recent check-in: its face, band, note and time, its score, and a bin.
    component MoodCard: Rectangle {
        id: card
        required property var modelData
        signal deleteRequested(var id, string date)

        objectName: "moodCard"
        implicitHeight: cardRow.implicitHeight + 24
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: 1
        border.color: Theme.divider

        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12

            Text {
                text: card.modelData.face
                font.family: "Noto Color Emoji"
                font.pixelSize: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    objectName: "moodCardTitle"
                    text: card.modelData.band
                    font: Theme.titleMedium
                    color: Theme.textPrimary
                }
                Label {
                    objectName: "moodCardNotes"
                    Layout.fillWidth: true
                    visible: card.modelData.hasNotes
                    text: card.modelData.notes
                    wrapMode: Text.Wrap
                    font: Theme.bodyMedium
                    color: Theme.textPrimary
                }
                Label {
                    objectName: "moodCardTime"
                    text: card.modelData.time
                    font: Theme.bodySmall
                    color: Theme.textSecondary
                }
            }
            Label {
                objectName: "moodCardScore"
                text: card.modelData.score + "/10"
                font: Theme.bodySmall
                color: Theme.primary
            }
            ToolButton {
                objectName: "deleteMoodButton"
                contentItem: Icon { name: "delete_outline"; color: Theme.textSecondary }
                Accessible.name: "Delete mood entry"
                onClicked: card.deleteRequested(card.modelData.id, card.modelData.date)
            }
        }
    }

    MoodAnalyticsSheet {
        id: analytics
        objectName: "moodAnalyticsSheet"
    }

    ConfirmDialog {
        id: deleteDialog
        property var entryId: -1

        function ask(id: var, date: string) {
            deleteDialog.entryId = id;
            deleteDialog.text = "Are you sure you want to delete this mood entry from " + date + "?";
            deleteDialog.open();
        }

        objectName: "deleteMoodDialog"
        title: "Delete Mood Entry"
        confirmText: "Delete"
        onConfirmed: moodState.confirmDelete(deleteDialog.entryId)
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The journal: the entries newest first, one entry in full, and the dialogs that write, edit
// and delete them. A tab of the home screen, and a page of its own when pushed.
ScreenPage {
    id: root

    objectName: "journalScreen"
    screenState: journal
    background: Rectangle { color: Theme.background }

    JournalScreenState {
        id: journal
        objectName: "journalState"
        database: DatabaseService
        clock: AppClock
        activity: ActivityService
        onDialogCloseRequested: {
            editor.close();
            deleteDialog.close();
        }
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
                objectName: "journalBackButton"
                // Only when the journal is a page of its own on the navigation stack.
                visible: root.StackView.view !== null
                contentItem: Icon { name: "arrow_back"; color: Theme.appBarForeground }
                Accessible.name: "Back"
                onClicked: root.StackView.view.pop()
            }
            Label {
                objectName: "journalTitle"
                text: "Journal"
                font: Theme.titleLarge
                color: Theme.appBarForeground
            }
            TextField {
                id: searchField
                objectName: "journalSearch"
                Layout.fillWidth: true
                Layout.leftMargin: 8
                placeholderText: "Search"
                inputMethodHints: Qt.ImhNoPredictiveText
                selectByMouse: true
                onTextChanged: journal.searchQuery = text
                Accessible.name: "Search the journal"
            }
            ToolButton {
                objectName: "newEntryButton"
                contentItem: Icon { name: "add"; color: Theme.appBarForeground }
                ToolTip.visible: hovered
                ToolTip.text: "New entry"
                Accessible.name: "New entry"
                onClicked: {
                    journal.startNewEntry();
                    editor.isNew = true;
                    editor.open();
                }
            }
        }
    }

    // Loading.
    ColumnLayout {
        objectName: "loadingView"
        visible: journal.view === JournalScreenState.Loading
        anchors.centerIn: parent
        spacing: 16
        BusyIndicator {
            Layout.alignment: Qt.AlignHCenter
            running: parent.visible
        }
        Label {
            Layout.alignment: Qt.AlignHCenter
            text: "Loading journal entries..."
            font: Theme.bodyLarge
            color: Theme.textPrimary
        }
    }

    // A failed read.
    ColumnLayout {
        objectName: "errorView"
        visible: journal.view === JournalScreenState.Error
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: "error"
            size: 64
            color: Theme.error
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Error loading journal"
            font: Theme.titleLarge
            color: Theme.error
        }
        Label {
            objectName: "errorText"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: "Error: " + journal.errorText
            font: Theme.bodyMedium
            color: Theme.error
        }
        Button {
            objectName: "retryButton"
            Layout.alignment: Qt.AlignHCenter
            text: "Retry"
            onClicked: journal.refresh()
        }
    }

    // No entries (or none that match the search).
    ColumnLayout {
        objectName: "emptyView"
        visible: journal.view === JournalScreenState.Empty
        anchors.centerIn: parent
        width: Math.min(parent.width - 48, 420)
        spacing: 12
        Icon {
            Layout.alignment: Qt.AlignHCenter
            name: journal.searching ? "search_off" : "book"
            size: 80
            color: Theme.primary
            opacity: 0.5
        }
        Label {
            objectName: "emptyTitle"
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: journal.searching ? "No entries match your search" : "No journal entries yet"
            font: Theme.titleLarge
            color: Theme.textSecondary
        }
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            visible: !journal.searching
            text: "Tap the + button to write your first entry"
            font: Theme.bodyMedium
            color: Theme.textSecondary
        }
    }

    ListView {
        id: list
        objectName: "journalList"
        anchors.fill: parent
        visible: journal.view === JournalScreenState.List
        clip: true
        topMargin: 12
        bottomMargin: 12
        spacing: 12
        model: journal.entries
        ScrollBar.vertical: ScrollBar {}

        // Pulled down past this and let go: the entries are read again.
        readonly property real refreshPull: 72
        onDragEnded: if (list.verticalOvershoot < -list.refreshPull) journal.refresh()

        delegate: EntryCard {
            id: entryCard
            width: ListView.view.width - 32
            x: 16
            onOpenRequested: entryDialog.showEntry(entryCard)
            onMenuRequested: (button) => entryMenu.openFor(entryCard.entryId, button)
        }
    }

    // One menu for every card, so that a card costs no menu of its own to create.
    Menu {
        id: entryMenu
        objectName: "entryMenu"

        property var entryId: -1

        function openFor(id, button) {
            entryMenu.entryId = id;
            entryMenu.popup(button, 0, button.height);
        }

        MenuAction {
            objectName: "editEntryItem"
            label: "Edit"
            iconName: "edit"
            onTriggered: {
                if (journal.startEdit(entryMenu.entryId)) {
                    editor.isNew = false;
                    editor.open();
                }
            }
        }
        MenuAction {
            objectName: "deleteEntryItem"
            label: "Delete"
            iconName: "delete"
            onTriggered: deleteDialog.ask(entryMenu.entryId)
        }
    }

    Icon {
        objectName: "pullIndicator"
        anchors.horizontalCenter: list.horizontalCenter
        anchors.top: list.top
        anchors.topMargin: 8
        name: "refresh"
        color: Theme.primary
        visible: list.visible && list.verticalOvershoot < 0
        opacity: Math.min(1, -list.verticalOvershoot / list.refreshPull)
        rotation: -list.verticalOvershoot * 3
    }

    // One entry in the list. Inline components cannot see this file's ids: what a card
    // asks for goes out through its signals.
    component EntryCard: Rectangle {
        id: card

        signal openRequested()
        // The card's actions button was pressed; the screen's one menu opens beside it.
        signal menuRequested(Item button)

        required property var entryId
        required property string title
        required property string content
        required property string mood
        required property var tags
        required property string createdDate
        required property string createdDateTime

        readonly property real padding: 16

        objectName: "entryCard"
        implicitHeight: cardColumn.implicitHeight + 2 * card.padding
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: 1
        border.color: Theme.divider

        Item {
            anchors.fill: parent
            anchors.margins: card.padding

            // The whole card opens the entry; the menu button above it takes its own clicks.
            MouseArea {
                objectName: "entryCardArea"
                anchors.fill: parent
                anchors.margins: -card.padding
                onClicked: card.openRequested()
            }

            ColumnLayout {
                id: cardColumn
                anchors.fill: parent
                spacing: 8

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "entryTitle"
                        Layout.fillWidth: true
                        text: card.title
                        elide: Text.ElideRight
                        font.bold: true
                        font.pixelSize: Theme.titleMedium.pixelSize
                        color: Theme.textPrimary
                    }
                    ToolButton {
                        id: menuButton
                        objectName: "entryMenuButton"
                        implicitWidth: 40
                        implicitHeight: 40
                        contentItem: Icon { name: "more_vert"; size: 20; color: Theme.textSecondary }
                        Accessible.name: "Entry actions"
                        onClicked: card.menuRequested(menuButton)
                    }
                }
                Label {
                    objectName: "entryContent"
                    Layout.fillWidth: true
                    text: card.content
                    wrapMode: Text.Wrap
                    maximumLineCount: 3
                    elide: Text.ElideRight
                    font: Theme.bodyMedium
                    color: Theme.textPrimary
                }
                RowLayout {
                    spacing: 8
                    Chip {
                        objectName: "moodChip"
                        visible: card.mood !== ""
                        text: card.mood
                    }
                    Label {
                        objectName: "entryDate"
                        text: card.createdDate
                        font: Theme.bodySmall
                        color: Theme.textSecondary
                    }
                }
                TagChips {
                    Layout.fillWidth: true
                    tags: card.tags
                }
            }
        }
    }

    component MenuAction: MenuItem {
        id: action
        required property string label
        required property string iconName
        text: action.label
        contentItem: RowLayout {
            spacing: 12
            Icon { name: action.iconName; size: 20; color: Theme.textPrimary }
            Label { text: action.label; color: Theme.textPrimary; Layout.fillWidth: true }
        }
    }

    // A small rounded label in the primary colour on a faint tint of it.
    component Chip: Rectangle {
        id: chip
        property alias text: chipLabel.text
        implicitWidth: chipLabel.implicitWidth + 16
        implicitHeight: chipLabel.implicitHeight + 6
        radius: height / 2
        color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.12)
        Label {
            id: chipLabel
            anchors.centerIn: parent
            font: Theme.bodySmall
            color: Theme.primary
        }
    }

    component TagChips: Flow {
        id: flow
        required property var tags
        objectName: "tagChips"
        visible: flow.tags.length > 0
        spacing: 6
        Repeater {
            model: flow.tags
            delegate: Chip {
                required property string modelData
                objectName: "tagChip"
                text: modelData
            }
        }
    }

    // One entry in full.
    Dialog {
        id: entryDialog
        objectName: "entryDialog"

        property string content
        property string mood
        property string created
        property var tags: []

        function showEntry(card) {
            entryDialog.title = card.title;
            entryDialog.content = card.content;
            entryDialog.mood = card.mood;
            entryDialog.created = card.createdDateTime;
            entryDialog.tags = card.tags;
            entryDialog.open();
        }

        anchors.centerIn: parent
        width: Math.min(root.width - 32, 520)
        height: Math.min(implicitHeight, root.height - 48)
        modal: true

        ScrollView {
            anchors.fill: parent
            contentWidth: availableWidth
            ColumnLayout {
                width: parent.width
                spacing: 12
                Label {
                    objectName: "entryDialogContent"
                    Layout.fillWidth: true
                    text: entryDialog.content
                    wrapMode: Text.Wrap
                    font: Theme.bodyLarge
                    color: Theme.textPrimary
                }
                Chip {
                    objectName: "entryDialogMood"
                    visible: entryDialog.mood !== ""
                    text: "Mood: " + entryDialog.mood
                }
                Label {
                    objectName: "entryDialogCreated"
                    text: "Created: " + entryDialog.created
                    font: Theme.bodySmall
                    color: Theme.textSecondary
                }
                TagChips {
                    Layout.fillWidth: true
                    tags: entryDialog.tags
                }
            }
        }

        footer: DialogButtonBox {
            Button {
                objectName: "entryDialogClose"
                text: "Close"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
        }
    }

    // The new-entry and edit dialogs: one draft, held by the state. Save and Update wait
    // for the write; the state closes the dialog when it has succeeded.
    Dialog {
        id: editor
        objectName: "entryEditor"

        property bool isNew: true

        anchors.centerIn: parent
        width: Math.min(root.width - 32, 520)
        modal: true
        title: editor.isNew ? "New Journal Entry" : "Edit Journal Entry"
        closePolicy: journal.writing ? Popup.NoAutoClose : Popup.CloseOnEscape
        onOpened: titleField.forceActiveFocus()

        ColumnLayout {
            anchors.fill: parent
            spacing: 6
            enabled: !journal.writing

            Label {
                text: "Title"
                font: Theme.bodySmall
                color: Theme.inputLabel
            }
            TextField {
                id: titleField
                objectName: "titleField"
                Layout.fillWidth: true
                text: journal.draftTitle
                placeholderText: editor.isNew ? "How was your day?" : ""
                selectByMouse: true
                onTextEdited: journal.draftTitle = text
            }
            Label {
                Layout.topMargin: 8
                text: "Content"
                font: Theme.bodySmall
                color: Theme.inputLabel
            }
            ScrollView {
                Layout.fillWidth: true
                Layout.preferredHeight: contentField.font.pixelSize * 1.4 * 5 + contentField.topPadding
                                        + contentField.bottomPadding
                TextArea {
                    id: contentField
                    objectName: "contentField"
                    text: journal.draftContent
                    placeholderText: editor.isNew ? "Write about your thoughts, feelings, and experiences..." : ""
                    wrapMode: TextArea.Wrap
                    selectByMouse: true
                    inputMethodHints: Qt.ImhMultiLine
                    onTextChanged: journal.draftContent = text
                }
            }
            ComboBox {
                objectName: "moodBox"
                Layout.fillWidth: true
                Layout.topMargin: 8
                model: journal.moodWords
                currentIndex: journal.moodWords.indexOf(journal.draftMood)
                displayText: currentIndex < 0 ? "" : currentText
                onActivated: index => journal.draftMood = journal.moodWords[index]
                Accessible.name: "Mood"
            }
        }

        footer: DialogButtonBox {
            enabled: !journal.writing
            Button {
                objectName: "editorCancel"
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "editorSubmit"
                text: editor.isNew ? "Save" : "Update"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: editor.isNew ? journal.save() : journal.update()
            }
        }
    }

    // Asks before an entry is deleted; stays open until the delete has been written.
    ConfirmDialog {
        id: deleteDialog
        objectName: "deleteDialog"

        property var entryId: -1

        function ask(id) {
            deleteDialog.entryId = id;
            deleteDialog.open();
        }

        title: "Delete Entry"
        text: "Are you sure you want to delete this journal entry?"
        confirmText: "Delete"
        closePolicy: journal.writing ? Popup.NoAutoClose : Popup.CloseOnEscape

        // Delete waits for the write instead of closing at once; the state closes the dialog.
        // Named apart from the buttons of the footer this one replaces.
        footer: DialogButtonBox {
            enabled: !journal.writing
            Button {
                objectName: "deleteEntryCancel"
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "deleteEntryConfirm"
                text: deleteDialog.confirmText
                flat: true
                Material.foreground: Theme.error
                DialogButtonBox.buttonRole: DialogButtonBox.ActionRole
                onClicked: journal.deleteEntry(deleteDialog.entryId)
            }
        }
    }
}

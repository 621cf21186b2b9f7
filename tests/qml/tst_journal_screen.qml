import QtQuick
import QtTest
import Vovedi
import VovediTest

// The journal driven as a person would: the plus button, the dialogs, the card menu and the
// search field, over the real database file of this test's data folder.
TestCase {
    id: testCase
    name: "JournalScreen"
    when: windowShown
    visible: true
    width: 480
    height: 800

    Component {
        id: screenComponent
        JournalScreen {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: messages
        signalName: "message"
    }

    function init() {
        TestPlatform.resetJournal();
    }

    function openScreen() {
        const screen = createTemporaryObject(screenComponent, testCase);
        verify(screen);
        messages.clear();
        messages.target = findChild(screen, "journalState");
        tryVerify(() => findChild(screen, "loadingView").visible === false, 5000, "the first read ended");
        return screen;
    }

    function type(item, text) {
        mouseClick(item);
        tryCompare(item, "activeFocus", true);
        for (const character of text)
            keyClick(character);
    }

    function itemsNamed(item, name) {
        let found = item.objectName === name ? [item] : [];
        const children = item.children || [];
        for (let i = 0; i < children.length; ++i)
            found = found.concat(itemsNamed(children[i], name));
        return found;
    }

    function cards(screen) {
        const list = findChild(screen, "journalList");
        return itemsNamed(list.contentItem, "entryCard").filter(card => card.visible)
            .sort((a, b) => a.y - b.y);
    }

    function cardTitles(screen) {
        return cards(screen).map(card => card.title);
    }

    function lastMessage() {
        verify(messages.count > 0, "a message was shown");
        return messages.signalArguments[messages.count - 1];
    }

    function openEditorForNew(screen) {
        mouseClick(findChild(screen, "newEntryButton"));
        const editor = findChild(screen, "entryEditor");
        tryCompare(editor, "opened", true);
        return editor;
    }

    // Writes an entry through the new-entry dialog; mood is an index of the mood box or -1.
    function writeEntry(screen, title, content, mood) {
        const editor = openEditorForNew(screen);
        if (title !== "")
            type(findChild(editor, "titleField"), title);
        if (content !== "")
            type(findChild(editor, "contentField"), content);
        if (mood !== undefined && mood >= 0) {
            const box = findChild(editor, "moodBox");
            mouseClick(box);
            tryCompare(box.popup, "opened", true);
            const choice = box.popup.contentItem.itemAtIndex(mood);
            verify(choice);
            mouseClick(choice);
            tryCompare(box.popup, "visible", false);
            compare(box.currentIndex, mood);
        }
        mouseClick(findChild(editor, "editorSubmit"));
        tryCompare(editor, "visible", false);
        return editor;
    }

    function openCardMenu(screen, card, itemName) {
        mouseClick(findChild(card, "entryMenuButton"));
        const menu = findChild(screen, "entryMenu");
        tryCompare(menu, "opened", true);
        const item = findChild(menu.contentItem, itemName) || itemsNamed(menu.contentItem, itemName)[0];
        verify(item, itemName);
        mouseClick(item);
        tryCompare(menu, "visible", false);
    }

    function test_firstEntryReplacesTheEmptyView() {
        const screen = openScreen();
        verify(findChild(screen, "emptyView").visible);
        compare(findChild(screen, "emptyTitle").text, "No journal entries yet");

        writeEntry(screen, "Sunday", "Slow morning", -1);
        compare(lastMessage()[0], "Journal entry saved!");
        tryCompare(findChild(screen, "journalList"), "visible", true);
        verify(!findChild(screen, "emptyView").visible);
        tryVerify(() => cards(screen).length === 1);
        compare(cardTitles(screen), ["Sunday"]);
    }

    function test_emptyTitleOrContentIsRefusedAndStoresNothing_data() {
        return [
            { tag: "no title", title: "", content: "Words" },
            { tag: "no content", title: "Title", content: "" },
        ];
    }

    function test_emptyTitleOrContentIsRefusedAndStoresNothing(data) {
        const screen = openScreen();
        writeEntry(screen, data.title, data.content, -1);
        compare(lastMessage()[0], "Please fill in title and content");
        compare(messages.count, 1);
        compare(TestPlatform.journalEntryCount(), 0);
        verify(findChild(screen, "emptyView").visible);
    }

    function test_moodShowsOnTheCardAndInTheEntryDialog_data() {
        return [
            { tag: "no mood", mood: -1, chip: "", dialogMood: false },
            { tag: "calm", mood: 4, chip: "Calm", dialogMood: true },
        ];
    }

    function test_moodShowsOnTheCardAndInTheEntryDialog(data) {
        const screen = openScreen();
        writeEntry(screen, "Evening", "Tea by the window", data.mood);
        tryVerify(() => cards(screen).length === 1);
        const card = cards(screen)[0];
        compare(findChild(card, "moodChip").visible, data.dialogMood);
        if (data.dialogMood)
            compare(findChild(card, "moodChip").text, data.chip);
        // The manual clock starts on Monday 5 January 2026 at 09:00.
        compare(findChild(card, "entryDate").text, "Jan 05, 2026");
        verify(!findChild(card, "tagChips").visible);

        mouseClick(findChild(card, "entryCardArea"), 20, 10);
        const dialog = findChild(screen, "entryDialog");
        tryCompare(dialog, "opened", true);
        compare(dialog.title, "Evening");
        compare(findChild(dialog, "entryDialogContent").text, "Tea by the window");
        compare(findChild(dialog, "entryDialogMood").visible, data.dialogMood);
        if (data.dialogMood)
            compare(findChild(dialog, "entryDialogMood").text, "Mood: Calm");
        verify(/^Created: Jan 05, 2026 - 09:\d\d$/.test(findChild(dialog, "entryDialogCreated").text),
               findChild(dialog, "entryDialogCreated").text);
        mouseClick(findChild(dialog, "entryDialogClose"));
        tryCompare(dialog, "visible", false);
    }

    function test_editKeepsThePlaceAndTheNextNewEntryStartsEmpty() {
        const screen = openScreen();
        for (const title of ["First", "Second", "Third"]) {
            writeEntry(screen, title, "Body of " + title, 1);
            TestPlatform.advance(60000);
        }
        tryVerify(() => cards(screen).length === 3);
        tryVerify(() => cardTitles(screen).join() === "Third,Second,First");

        openCardMenu(screen, cards(screen)[1], "editEntryItem");
        const editor = findChild(screen, "entryEditor");
        tryCompare(editor, "opened", true);
        compare(editor.title, "Edit Journal Entry");
        compare(findChild(editor, "titleField").text, "Second");
        compare(findChild(editor, "moodBox").currentText, "Sad");
        type(findChild(editor, "titleField"), " again");
        mouseClick(findChild(editor, "editorSubmit"));
        tryCompare(editor, "visible", false);
        compare(lastMessage()[0], "Journal entry updated!");
        tryVerify(() => cardTitles(screen).join() === "Third,Second again,First");
        // Each new entry entered the activity feed once it was stored; the edit added nothing.
        compare(TestPlatform.activityDescriptions().slice(0, 3), ["Third", "Second", "First"]);

        const fresh = openEditorForNew(screen);
        compare(fresh.title, "New Journal Entry");
        compare(findChild(fresh, "titleField").text, "");
        compare(findChild(fresh, "contentField").text, "");
        compare(findChild(fresh, "moodBox").currentIndex, -1);
        compare(findChild(fresh, "titleField").placeholderText, "How was your day?");
        mouseClick(findChild(fresh, "editorCancel"));
        tryCompare(fresh, "visible", false);
    }

    function test_cancelWritesNothing() {
        const screen = openScreen();
        writeEntry(screen, "Keep", "As it is", -1);
        tryVerify(() => cards(screen).length === 1);
        messages.clear();

        const editor = openEditorForNew(screen);
        type(findChild(editor, "titleField"), "Draft");
        mouseClick(findChild(editor, "editorCancel"));
        tryCompare(editor, "visible", false);

        openCardMenu(screen, cards(screen)[0], "editEntryItem");
        tryCompare(editor, "opened", true);
        type(findChild(editor, "titleField"), " changed");
        mouseClick(findChild(editor, "editorCancel"));
        tryCompare(editor, "visible", false);

        openCardMenu(screen, cards(screen)[0], "deleteEntryItem");
        const confirm = findChild(screen, "deleteDialog");
        tryCompare(confirm, "opened", true);
        mouseClick(findChild(confirm, "deleteEntryCancel"));
        tryCompare(confirm, "visible", false);

        compare(TestPlatform.journalEntryTitles(), ["Keep"]);
        compare(cardTitles(screen), ["Keep"]);
        compare(messages.count, 0);
    }

    function test_deleteRemovesTheCard() {
        const screen = openScreen();
        writeEntry(screen, "Gone soon", "Words", -1);
        tryVerify(() => cards(screen).length === 1);
        openCardMenu(screen, cards(screen)[0], "deleteEntryItem");
        const confirm = findChild(screen, "deleteDialog");
        tryCompare(confirm, "opened", true);
        compare(confirm.title, "Delete Entry");
        mouseClick(findChild(confirm, "deleteEntryConfirm"));
        tryCompare(confirm, "visible", false);
        compare(lastMessage()[0], "Journal entry deleted!");
        tryVerify(() => findChild(screen, "emptyView").visible);
    }

    function test_failedWriteKeepsTheDialogAndTheDraft() {
        const screen = openScreen();
        writeEntry(screen, "Stored", "Before the disk filled", -1);
        tryVerify(() => cards(screen).length === 1);
        TestPlatform.failJournalWrites("disk is full");

        // Save
        let editor = openEditorForNew(screen);
        type(findChild(editor, "titleField"), "Unsaved");
        type(findChild(editor, "contentField"), "Precious words");
        mouseClick(findChild(editor, "editorSubmit"));
        tryVerify(() => messages.count > 0 && lastMessage()[0] !== "Journal entry saved!");
        compare(lastMessage()[0], "Could not save the journal entry: disk is full");
        compare(TestPlatform.activityDescriptions()[0], "Stored");
        compare(lastMessage()[1], ScreenState.Error);
        compare(lastMessage()[2], 4000);
        verify(editor.visible);
        compare(findChild(editor, "titleField").text, "Unsaved");
        compare(findChild(editor, "contentField").text, "Precious words");
        mouseClick(findChild(editor, "editorCancel"));
        tryCompare(editor, "visible", false);

        // Update
        openCardMenu(screen, cards(screen)[0], "editEntryItem");
        tryCompare(editor, "opened", true);
        type(findChild(editor, "titleField"), "!");
        mouseClick(findChild(editor, "editorSubmit"));
        tryVerify(() => lastMessage()[0].startsWith("Could not update the journal entry: "));
        verify(editor.visible);
        compare(findChild(editor, "titleField").text, "Stored!");
        mouseClick(findChild(editor, "editorCancel"));
        tryCompare(editor, "visible", false);

        // Delete
        openCardMenu(screen, cards(screen)[0], "deleteEntryItem");
        const confirm = findChild(screen, "deleteDialog");
        tryCompare(confirm, "opened", true);
        mouseClick(findChild(confirm, "deleteEntryConfirm"));
        tryVerify(() => lastMessage()[0] === "Could not delete the journal entry: disk is full");
        verify(confirm.visible);
        mouseClick(findChild(confirm, "deleteEntryCancel"));
        tryCompare(confirm, "visible", false);

        compare(cardTitles(screen), ["Stored"]);
    }

    function test_failedReadShowsTheErrorViewUntilRetry() {
        TestPlatform.failJournalReads();
        const screen = openScreen();
        tryVerify(() => findChild(screen, "errorView").visible);
        compare(findChild(screen, "errorText").text, "Error: access to journal_entries.id is prohibited");
        TestPlatform.resetJournal();
        mouseClick(findChild(screen, "retryButton"));
        tryVerify(() => findChild(screen, "emptyView").visible);
    }

    function test_searchFiltersAsTheUserTypes() {
        const screen = openScreen();
        writeEntry(screen, "Morning walk", "Rain on the river", -1);
        writeEntry(screen, "Work", "Deadline stress", -1);
        tryVerify(() => cards(screen).length === 2);

        const search = findChild(screen, "journalSearch");
        type(search, "riv");
        tryVerify(() => cardTitles(screen).join() === "Morning walk");
        for (let i = 0; i < 3; ++i)
            keyClick(Qt.Key_Backspace);
        tryVerify(() => cards(screen).length === 2);

        // Quotes and operators are taken as text: nothing matches, nothing fails.
        type(search, "\"OR (NEAR*");
        tryVerify(() => findChild(screen, "emptyView").visible);
        compare(findChild(screen, "emptyTitle").text, "No entries match your search");
        verify(!findChild(screen, "errorView").visible);
    }
}

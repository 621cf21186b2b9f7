import QtQuick
import QtTest
import Vovedi
import VovediTest

// The mood screen driven as a person would: the faces, the chips, the note, the save button,
// the recent list with its delete dialog, and the analytics sheet.
TestCase {
    id: testCase
    name: "MoodTrackingScreen"
    when: windowShown
    visible: true
    width: 480
    height: 1000

    Component {
        id: screenComponent
        MoodTrackingScreen {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: messages
        signalName: "message"
    }

    function init() {
        TestPlatform.resetMood();
    }

    function openScreen() {
        const screen = createTemporaryObject(screenComponent, testCase);
        verify(screen);
        messages.clear();
        messages.target = findChild(screen, "moodState");
        return screen;
    }

    function itemsNamed(item, name) {
        let found = item.objectName === name ? [item] : [];
        const children = item.children || [];
        for (let i = 0; i < children.length; ++i)
            found = found.concat(itemsNamed(children[i], name));
        return found;
    }

    function cards(screen) {
        return itemsNamed(screen, "moodCard").filter(card => card.visible).sort((a, b) => a.y - b.y);
    }

    function type(item, text) {
        mouseClick(item);
        tryCompare(item, "activeFocus", true);
        for (const character of text)
            keyClick(character);
    }

    function lastMessage() {
        verify(messages.count > 0, "a message was shown");
        return messages.signalArguments[messages.count - 1];
    }

    // Presses "Save Mood Entry" and waits for its outcome.
    function save(screen) {
        const before = messages.count;
        mouseClick(findChild(screen, "saveMoodButton"));
        tryVerify(() => messages.count > before, 5000, "the save ended");
        return lastMessage();
    }

    function storedEntry(index) {
        return JSON.parse(TestPlatform.storedMoodEntries()[index]);
    }

    function test_saveAtOnceStoresTheDefaultsAndFeedsOkay() {
        const screen = openScreen();
        verify(findChild(screen, "noMoodsText").visible);
        const message = save(screen);
        compare(message[0], "Mood entry saved!");
        compare(message[2], 4000);
        compare(TestPlatform.storedMoodEntries().length, 1);
        const entry = storedEntry(0);
        compare(entry.score, 5);
        compare(entry.notes, null);
        compare(entry.activity, null);
        compare(entry.location, null);
        compare(TestPlatform.activityDescriptions()[0], "😐 Okay");
        compare(cards(screen).length, 1);
        verify(!findChild(screen, "noMoodsText").visible);
    }

    function test_lowestScoreIsTerribleOnTheCardButVeryPoorInTheFeed() {
        const screen = openScreen();
        mouseClick(findChild(screen, "faceButton1"));
        compare(findChild(screen, "moodState").selectedScore, 1);
        save(screen);
        const card = cards(screen)[0];
        compare(findChild(card, "moodCardTitle").text, "Terrible");
        compare(findChild(card, "moodCardScore").text, "1/10");
        compare(TestPlatform.activityDescriptions()[0], "😢 Very Poor");
    }

    function test_noteIsStoredAsTyped_data() {
        return [
            { tag: "blanks", typed: "   ", stored: "   " },
            { tag: "empty", typed: "", stored: null },
            { tag: "words", typed: "ok", stored: "ok" },
        ];
    }

    function test_noteIsStoredAsTyped(data) {
        const screen = openScreen();
        if (data.typed.length > 0)
            type(findChild(screen, "notesField"), data.typed);
        save(screen);
        compare(storedEntry(0).notes, data.stored);
        compare(findChild(cards(screen)[0], "moodCardNotes").visible, data.stored !== null);
    }

    function test_chipsAreIndependentAndTheFormResetsAfterSave() {
        const screen = openScreen();
        const state = findChild(screen, "moodState");
        mouseClick(findChild(screen, "activityChip_Work"));
        mouseClick(findChild(screen, "locationChip_Work"));
        compare(state.selectedActivity, "Work");
        compare(state.selectedLocation, "Work");
        mouseClick(findChild(screen, "activityChip_Work"));
        compare(state.selectedActivity, "");
        compare(state.selectedLocation, "Work");
        mouseClick(findChild(screen, "activityChip_Rest"));
        mouseClick(findChild(screen, "activityChip_Hobby"));
        compare(state.selectedActivity, "Hobby");
        mouseClick(findChild(screen, "faceButton8"));
        type(findChild(screen, "notesField"), "fine");

        save(screen);
        const entry = storedEntry(0);
        compare(entry.score, 8);
        compare(entry.activity, "Hobby");
        compare(entry.location, "Work");
        compare(entry.notes, "fine");
        compare(TestPlatform.activityDescriptions()[0], "😊 Excellent");

        compare(state.selectedScore, 5);
        compare(state.selectedActivity, "");
        compare(state.selectedLocation, "");
        compare(findChild(screen, "notesField").text, "");
    }

    function test_onlyTheFiveNewestAreListed() {
        const screen = openScreen();
        for (let score = 1; score <= 6; ++score) {
            mouseClick(findChild(screen, "faceButton" + score));
            save(screen);
            TestPlatform.advance(60000);
        }
        const shown = cards(screen);
        compare(shown.length, 5);
        compare(findChild(shown[0], "moodCardScore").text, "6/10");
        compare(findChild(shown[4], "moodCardScore").text, "2/10");
    }

    function test_deleteAsksWithTheDateThenRemovesTheEntry() {
        const screen = openScreen();
        save(screen);
        mouseClick(findChild(cards(screen)[0], "deleteMoodButton"));
        const dialog = findChild(screen, "deleteMoodDialog");
        tryCompare(dialog, "opened", true);
        compare(dialog.title, "Delete Mood Entry");
        verify(/^Are you sure you want to delete this mood entry from [A-Z][a-z]{2} \d\d, \d{4}\?$/.test(dialog.text),
               dialog.text);

        mouseClick(findChild(dialog, "deleteMoodDialogConfirm"));
        tryVerify(() => lastMessage()[0] === "Mood entry deleted", 5000);
        tryCompare(dialog, "opened", false);
        compare(TestPlatform.storedMoodEntries().length, 0);
        verify(findChild(screen, "noMoodsText").visible);
    }

    function test_analyticsSheetWithoutCheckInsShowsOnlyTheCards() {
        const screen = openScreen();
        mouseClick(findChild(screen, "analyticsButton"));
        const sheet = findChild(screen, "moodAnalyticsSheet");
        tryCompare(sheet, "opened", true);
        verify(Math.abs(sheet.height - screen.height * 0.7) < 1);
        compare(findChild(sheet, "weeklyAverageCardValue").text, "0.0/10");
        compare(findChild(sheet, "trendCardValue").text, "Insufficient data");
        compare(findChild(sheet, "distributionCardRows").count, 0);
        compare(findChild(sheet, "topActivitiesCardRows").count, 0);
        verify(!findChild(sheet, "moodChart").visible);
        mouseClick(findChild(sheet, "closeAnalyticsButton"));
        tryCompare(sheet, "opened", false);
    }

    function test_analyticsFollowsCheckInsWhileOpen() {
        const screen = openScreen();
        mouseClick(findChild(screen, "analyticsButton"));
        const sheet = findChild(screen, "moodAnalyticsSheet");
        tryCompare(sheet, "opened", true);

        const state = findChild(screen, "moodState");
        state.selectedScore = 7;
        state.selectedActivity = "Work";
        state.save();
        tryCompare(findChild(sheet, "weeklyAverageCardValue"), "text", "7.0/10");
        compare(findChild(sheet, "distributionCardRows").count, 1);
        compare(findChild(sheet, "topActivitiesCardRows").count, 1);
        verify(findChild(sheet, "moodChart").visible);
        compare(findChild(sheet, "moodChartSummary").text,
                "Mood over the last 30 days: 1 check-in, scores from 7 to 7, latest 7/10.");
    }
}

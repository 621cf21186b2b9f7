import QtQuick
import QtTest
import Vovedi
import VovediTest

// The health screen driven as a person would: the tabs, the "+" and its chooser, the three
// add dialogs with odd input, the figures over time (on the manual clock) and the deletes.
TestCase {
    id: testCase
    name: "HealthFitnessScreen"
    when: windowShown
    visible: true
    width: 480
    height: 800

    readonly property int day: 24 * 60 * 60 * 1000

    Component {
        id: screenComponent
        HealthFitnessScreen {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: messages
        signalName: "message"
    }

    function init() {
        TestPlatform.resetHealth();
    }

    function openScreen() {
        const screen = createTemporaryObject(screenComponent, testCase);
        verify(screen);
        messages.clear();
        messages.target = findChild(screen, "healthState");
        return screen;
    }

    function showPage(screen, tabName, pageName) {
        mouseClick(findChild(screen, tabName));
        const page = findChild(screen, pageName);
        tryCompare(page, "visible", true);
        return page;
    }

    function figure(page) {
        return findChild(page, "summaryFigure").text;
    }

    function itemsNamed(item, name) {
        let found = item.objectName === name ? [item] : [];
        const children = item.children || [];
        for (let i = 0; i < children.length; ++i)
            found = found.concat(itemsNamed(children[i], name));
        return found;
    }

    function cards(page) {
        const list = findChild(page, "entryList");
        return itemsNamed(list.contentItem, "entryCard").filter(card => card.visible)
            .sort((a, b) => a.y - b.y);
    }

    function cardTexts(page) {
        return cards(page).map(card => [card.title, card.subtitle]);
    }

    function type(item, text) {
        mouseClick(item);
        tryCompare(item, "activeFocus", true);
        for (const character of text)
            keyClick(character);
    }

    // Opens an add dialog through the "+" and the chooser.
    function openAddDialog(screen, choice, dialogName) {
        mouseClick(findChild(screen, "addButton"));
        const chooser = findChild(screen, "addChooser");
        tryCompare(chooser, "opened", true);
        mouseClick(findChild(chooser, choice));
        tryCompare(chooser, "visible", false);
        const dialog = findChild(screen, dialogName);
        tryCompare(dialog, "opened", true);
        return dialog;
    }

    // Adds an entry; `fields` maps field names to what is typed. The clock moves on a second
    // afterwards, so that each entry gets its own id.
    function addEntry(screen, choice, dialogName, fields) {
        const dialog = openAddDialog(screen, choice, dialogName);
        for (const name in fields) {
            if (fields[name] !== "")
                type(findChild(dialog, name), fields[name]);
        }
        mouseClick(findChild(dialog, dialogName + "Add"));
        tryCompare(dialog, "visible", false);
        TestPlatform.advance(1000);
    }

    function addWorkout(screen, name, minutes, calories) {
        addEntry(screen, "chooseWorkout", "addWorkoutDialog",
                 { workoutNameField: name, workoutMinutesField: minutes, workoutCaloriesField: calories });
    }

    function addMeal(screen, name, calories) {
        addEntry(screen, "chooseNutrition", "addNutritionDialog", { mealNameField: name, mealCaloriesField: calories });
    }

    function addSleep(screen, hours, quality) {
        addEntry(screen, "chooseSleep", "addSleepDialog", { sleepHoursField: hours, sleepQualityField: quality });
    }

    function test_emptyPages() {
        const screen = openScreen();
        compare(findChild(screen, "healthTitle").text, "Health & Fitness");
        const pages = [
            ["workoutsTab", "workoutsPage", "This Week", "0 Workouts",
             "No workouts recorded yet.\nTap + to add your first workout!"],
            ["nutritionTab", "nutritionPage", "Today's Calories", "0 kcal",
             "No nutrition entries yet.\nTap + to add your first meal!"],
            ["sleepTab", "sleepPage", "Last Night", "No data",
             "No sleep entries yet.\nTap + to add your first sleep record!"],
        ];
        verify(findChild(screen, "workoutsPage").visible, "the first tab is selected");
        for (const [tab, pageName, label, value, empty] of pages) {
            const page = showPage(screen, tab, pageName);
            compare(findChild(page, "summaryLabel").text, label);
            compare(figure(page), value);
            const emptyText = findChild(page, "emptyText");
            verify(emptyText.visible, pageName);
            compare(emptyText.text, empty);
            verify(!findChild(page, "entryList").visible);
        }
    }

    function test_chooserOffersThreeKindsAndClosesOnAClickBesideIt() {
        const screen = openScreen();
        mouseClick(findChild(screen, "addButton"));
        const chooser = findChild(screen, "addChooser");
        tryCompare(chooser, "opened", true);
        compare(chooser.title, "Add Entry");
        compare(["chooseWorkout", "chooseNutrition", "chooseSleep"].map(name => findChild(chooser, name).label),
                ["Workout", "Nutrition", "Sleep"]);
        mouseClick(screen, 10, screen.height - 10);
        tryCompare(chooser, "visible", false);
        for (const name of ["addWorkoutDialog", "addNutritionDialog", "addSleepDialog"])
            verify(!findChild(screen, name).visible, name);
    }

    function test_addDialogsTakeOddInputAsTheirDefaults() {
        const screen = openScreen();
        const dialog = openAddDialog(screen, "chooseWorkout", "addWorkoutDialog");
        compare(dialog.title, "Add Workout");
        compare(["workoutNameField", "workoutMinutesField", "workoutCaloriesField"]
                .map(name => findChild(dialog, name).placeholderText),
                ["Workout Name", "Duration (minutes)", "Calories Burned"]);
        mouseClick(findChild(dialog, "addWorkoutDialogCancel"));
        tryCompare(dialog, "visible", false);
        compare(cards(findChild(screen, "workoutsPage")).length, 0, "Cancel adds nothing");

        addWorkout(screen, "", "abc", "");
        addWorkout(screen, "Run", "30", "250");
        const workouts = findChild(screen, "workoutsPage");
        tryCompare(workouts, "visible", true);
        tryVerify(() => cards(workouts).length === 2);
        compare(cardTexts(workouts), [["Run", "30 minutes \u2022 250 calories"], ["", "0 minutes \u2022 0 calories"]]);
        for (const card of cards(workouts))
            verify(/^[A-Z][a-z]{2} \d{2}$/.test(card.date), card.date); // "MMM dd"
        compare(figure(workouts), "2 Workouts");

        // Each opening starts with empty fields.
        const again = openAddDialog(screen, "chooseWorkout", "addWorkoutDialog");
        compare(findChild(again, "workoutNameField").text, "");
        mouseClick(findChild(again, "addWorkoutDialogCancel"));
        tryCompare(again, "visible", false);

        addMeal(screen, "Soup", "abc");
        const nutrition = showPage(screen, "nutritionTab", "nutritionPage");
        tryVerify(() => cards(nutrition).length === 1);
        compare(cardTexts(nutrition), [["Soup", "0 calories"]]);

        addSleep(screen, "", "");
        addSleep(screen, "inf", "42");
        addSleep(screen, "7.9", "9");
        const sleep = showPage(screen, "sleepTab", "sleepPage");
        tryVerify(() => cards(sleep).length === 3);
        // Each night ends at its adding: the 7-hour night began latest, so it comes first.
        compare(cardTexts(sleep), [["7 hours of sleep", "Quality: 9/10"],
                                   ["8 hours of sleep", "Quality: 42/10"],
                                   ["8 hours of sleep", "Quality: 5/10"]]);
        compare(figure(sleep), "7 hours");
        compare(messages.count, 0, "adding shows no message");
    }

    function test_caloriesAreToday() {
        const screen = openScreen();
        addMeal(screen, "Pasta", "700");
        TestPlatform.advance(testCase.day);
        addMeal(screen, "Salad", "500");
        const nutrition = showPage(screen, "nutritionTab", "nutritionPage");
        tryCompare(findChild(nutrition, "summaryFigure"), "text", "500 kcal");
        compare(cards(nutrition).map(card => card.title), ["Salad", "Pasta"]);
    }

    function test_aWorkoutEightDaysOldIsNotThisWeek() {
        const screen = openScreen();
        addWorkout(screen, "Swim", "40", "300");
        TestPlatform.advance(8 * testCase.day);
        addWorkout(screen, "Yoga", "20", "90");
        const workouts = findChild(screen, "workoutsPage");
        tryCompare(findChild(workouts, "summaryFigure"), "text", "1 Workouts");
        compare(cards(workouts).length, 2, "the list still shows every workout");
    }

    function test_deletingTheNewestNightShowsTheNextOne() {
        const screen = openScreen();
        addSleep(screen, "6", "7");
        TestPlatform.advance(testCase.day);
        addSleep(screen, "9", "8");
        const sleep = showPage(screen, "sleepTab", "sleepPage");
        tryCompare(findChild(sleep, "summaryFigure"), "text", "9 hours");

        mouseClick(findChild(cards(sleep)[0], "deleteButton"));
        const dialog = findChild(screen, "deleteSleepDialog");
        tryCompare(dialog, "opened", true);
        compare(dialog.title, "Delete Sleep Entry");
        compare(findChild(dialog, "deleteSleepDialogText").text, "Are you sure you want to delete this sleep entry?");
        mouseClick(findChild(dialog, "deleteSleepDialogConfirm"));
        tryCompare(dialog, "visible", false);
        tryCompare(findChild(sleep, "summaryFigure"), "text", "6 hours");
        compare(cardTexts(sleep), [["6 hours of sleep", "Quality: 7/10"]]);
        compare(messages.count, 1);
        compare(messages.signalArguments[0][0], "Sleep entry deleted");
    }

    function test_deleteAsksByNameAndCancelChangesNothing() {
        const screen = openScreen();
        addWorkout(screen, "Yoga", "20", "90");
        addMeal(screen, "Soup", "300");
        const workouts = showPage(screen, "workoutsTab", "workoutsPage");
        tryVerify(() => cards(workouts).length === 1);

        mouseClick(findChild(cards(workouts)[0], "deleteButton"));
        const dialog = findChild(screen, "deleteWorkoutDialog");
        tryCompare(dialog, "opened", true);
        compare(dialog.title, "Delete Workout");
        compare(findChild(dialog, "deleteWorkoutDialogText").text, "Are you sure you want to delete \"Yoga\"?");
        mouseClick(findChild(dialog, "deleteWorkoutDialogCancel"));
        tryCompare(dialog, "visible", false);
        compare(cards(workouts).length, 1);
        compare(messages.count, 0);

        const nutrition = showPage(screen, "nutritionTab", "nutritionPage");
        tryVerify(() => cards(nutrition).length === 1);
        mouseClick(findChild(cards(nutrition)[0], "deleteButton"));
        const mealDialog = findChild(screen, "deleteNutritionDialog");
        tryCompare(mealDialog, "opened", true);
        compare(mealDialog.title, "Delete Nutrition Entry");
        compare(findChild(mealDialog, "deleteNutritionDialogText").text, "Are you sure you want to delete \"Soup\"?");
        mouseClick(findChild(mealDialog, "deleteNutritionDialogConfirm"));
        tryCompare(mealDialog, "visible", false);
        tryVerify(() => cards(nutrition).length === 0);
        verify(findChild(nutrition, "emptyText").visible);
        compare(messages.signalArguments[0][0], "Nutrition entry deleted");
    }
}

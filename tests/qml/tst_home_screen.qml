import QtQuick
import QtQuick.Controls
import QtTest
import Vovedi
import VovediTest

// The home screen under a navigation stack, as the window holds it once unlocked: the six
// tabs, the title bar's actions, and the dashboard's ways into the other screens.
TestCase {
    id: testCase
    name: "HomeScreen"
    when: windowShown
    visible: true
    width: 480
    height: 800

    Component {
        id: stackComponent
        StackView {
            id: stack
            objectName: "navigator"
            anchors.fill: parent
            initialItem: VovediHomeScreen { navigator: stack }
        }
    }

    function openHome() {
        const stack = createTemporaryObject(stackComponent, testCase);
        verify(stack);
        tryCompare(stack, "busy", false);
        return stack;
    }

    function showTab(home, label) {
        mouseClick(findChild(home, "navItem_" + label));
        tryVerify(() => home.tabs[home.currentIndex].label === label);
    }

    // Scrolls the dashboard until the item is in view, and gives it back.
    function inView(hub, item) {
        verify(item);
        const scroller = findChild(hub, "dashboardScroller");
        const top = item.mapToItem(scroller.contentItem, 0, 0).y;
        scroller.contentY = Math.max(0, Math.min(top - 16, scroller.contentHeight - scroller.height));
        waitForRendering(scroller);
        return item;
    }

    // Presses the item, waits for the page it pushes and goes back.
    function opensPage(stack, item, pageName) {
        verify(item);
        mouseClick(item);
        tryCompare(stack, "depth", 2);
        tryCompare(stack, "busy", false);
        compare(stack.currentItem.objectName, pageName);
        stack.pop();
        tryCompare(stack, "depth", 1);
        tryCompare(stack, "busy", false);
    }

    function test_sixTabsInOrderKeepTheirState() {
        const stack = openHome();
        const home = stack.currentItem;
        compare(home.tabs.length, 6);
        const labels = [];
        for (let i = 0; i < home.tabs.length; ++i)
            labels.push(home.tabs[i].label);
        compare(labels, ["Home", "Journal", "Voice", "Mood", "Health", "AI"]);
        compare(home.currentIndex, 0);
        compare(findChild(home, "homeTitle").text, "Vovedi");

        const titles = {
            Journal: "Vovedi - Journal", Voice: "Vovedi - Voice", Mood: "Vovedi - Mood",
            Health: "Vovedi - Health", AI: "Vovedi - AI", Home: "Vovedi"
        };
        for (const label of ["Journal", "Voice", "Mood", "Health", "AI", "Home"]) {
            showTab(home, label);
            compare(findChild(home, "homeTitle").text, titles[label]);
        }

        // What was typed in a tab is still there after a visit to another.
        showTab(home, "Journal");
        const search = findChild(home, "journalSearch");
        mouseClick(search);
        keyClick(Qt.Key_A);
        keyClick(Qt.Key_B);
        showTab(home, "Mood");
        showTab(home, "Journal");
        compare(findChild(home, "journalSearch").text, "ab");
        compare(findChild(home, "journalSearch"), search);
    }

    function test_reminderClickShowsTheMoodTab() {
        const home = openHome().currentItem;
        compare(home.currentIndex, 0);
        ReminderService.openRequested();
        compare(home.tabs[home.currentIndex].label, "Mood");
    }

    function test_titleBarActionsOpenTheirScreens() {
        const stack = openHome();
        const home = stack.currentItem;
        opensPage(stack, findChild(home, "callButton"), "callScreen");
        opensPage(stack, findChild(home, "rewardsButton"), "rewardsScreen");
        opensPage(stack, findChild(home, "settingsButton"), "settingsScreen");
        // The safety plan opens from Settings, over it.
        mouseClick(findChild(home, "settingsButton"));
        tryCompare(stack, "busy", false);
        mouseClick(findChild(stack.currentItem, "safetyPlanRow"));
        tryCompare(stack, "depth", 3);
        tryCompare(stack, "busy", false);
        compare(stack.currentItem.objectName, "safetyPlanScreen");
        stack.pop(null);
        tryCompare(stack, "busy", false);
        verify(findChild(home, "getHelpButton"), "the dashboard offers help");
        for (const [name, tip] of [["callButton", "Call Vovedi"], ["rewardsButton", "Rewards"],
                                   ["settingsButton", "Settings"], ["logoutButton", "Logout"]])
            compare(findChild(home, name).Accessible.name, tip);

        mouseClick(findChild(home, "logoutButton"));
        const dialog = findChild(home, "logoutDialog");
        tryCompare(dialog, "opened", true);
        mouseClick(findChild(home, "logoutDialogCancel"));
        tryCompare(dialog, "visible", false);
    }

    function test_dashboardOpensItsPages() {
        const stack = openHome();
        const home = stack.currentItem;
        const hub = findChild(home, "smartHubScreen");
        verify(hub);
        compare(findChild(hub, "quickActions").children.length, 4);
        opensPage(stack, inView(hub, findChild(hub, "action_mood")), "moodTrackingScreen");
        opensPage(stack, inView(hub, findChild(hub, "action_meditation")), "meditationScreen");
        opensPage(stack, inView(hub, findChild(hub, "action_journal")), "journalScreen");
        opensPage(stack, inView(hub, findChild(hub, "action_rewards")), "rewardsScreen");
        opensPage(stack, inView(hub, findChild(hub, "callVovediButton")), "callScreen");
        opensPage(stack, inView(hub, findChild(hub, "viewAllMoodButton")), "moodTrackingScreen");
        compare(home.currentIndex, 0);
    }

    function test_dashboardFollowsTheFeedAndTheSheetListsAll() {
        const stack = openHome();
        const hub = findChild(stack.currentItem, "smartHubScreen");
        compare(findChild(hub, "weeklyAverageText").text, "0.0");
        verify(!findChild(hub, "recentMoodColumn").visible);
        compare(findChild(hub, "tipText").text, "Take 3 deep breaths when feeling overwhelmed");

        // The first test of the file to record anything: the feed starts empty.
        const rows = findChild(hub, "recentActivityRows");
        const sheet = findChild(hub, "activityHistorySheet");
        compare(rows.count, 0);
        verify(findChild(hub, "noRecentActivitiesText").visible);
        mouseClick(inView(hub, findChild(hub, "viewAllActivitiesButton")));
        tryCompare(sheet, "opened", true);
        verify(findChild(sheet, "noActivitiesText").visible);
        mouseClick(findChild(sheet, "closeHistoryButton"));
        tryCompare(sheet, "visible", false);

        for (let i = 0; i < 7; ++i)
            ActivityService.recordMeditation("Session " + i, 5);
        tryCompare(rows, "count", 5);
        verify(!findChild(hub, "noRecentActivitiesText").visible);

        mouseClick(inView(hub, findChild(hub, "viewAllActivitiesButton")));
        tryCompare(sheet, "opened", true);
        const list = findChild(sheet, "historyList");
        tryCompare(list, "count", 7);
        verify(!findChild(sheet, "noActivitiesText").visible);
        // Recorded while the sheet is open: at the top at once.
        ActivityService.recordMeditation("Latest", 10);
        tryCompare(list, "count", 8);
        compare(list.model[0].title, "Latest (10min)");
        mouseClick(findChild(sheet, "closeHistoryButton"));
        tryCompare(sheet, "visible", false);
    }
}

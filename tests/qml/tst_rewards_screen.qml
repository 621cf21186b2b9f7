import QtQuick
import QtTest
import Vovedi
import VovediTest

// The rewards screen over the real reward service of this test's data folder, fed by
// activities recorded while it is open. The functions run in order and build on each other.
TestCase {
    id: testCase
    name: "RewardsScreen"
    when: windowShown
    visible: true
    width: 480
    height: 800

    Component {
        id: screenComponent
        RewardsScreen {
            anchors.fill: parent
        }
    }

    SignalSpy {
        id: messages
        signalName: "message"
    }

    function openScreen() {
        const screen = createTemporaryObject(screenComponent, testCase);
        verify(screen);
        messages.clear();
        messages.target = findChild(screen, "rewardsState");
        return screen;
    }

    function showTab(screen, name) {
        const tab = findChild(screen, "tab_" + name);
        mouseClick(tab);
        tryCompare(tab, "checked", true);
        // The page's lists are placed when the window next draws.
        waitForRendering(screen);
    }

    function lastMessage() {
        tryVerify(() => messages.count > 0, 5000, "a message was shown");
        return messages.signalArguments[messages.count - 1];
    }

    // Clicks and waits for the message the click leads to.
    function clickForMessage(item) {
        messages.clear();
        mouseClick(item);
        return lastMessage();
    }

    function shopButton(screen, index) {
        return findChild(findChild(screen, "shopItem_" + index), "buyButton");
    }

    function test_1_freshInstallationHasEverythingStillToEarn() {
        const screen = openScreen();
        compare(findChild(screen, "totalPointsText").text, "0");
        compare(findChild(screen, "coinsText").text, "🪙 0");
        compare(findChild(screen, "streakText").text, "0 day streak");
        compare(findChild(screen, "unlockedCards").count, 0);
        compare(findChild(screen, "lockedCards").count, 28);
        compare(findChild(findChild(screen, "rewardCard_streak_3"), "pointsText").text, "+50 pts");
        compare(findChild(findChild(screen, "rewardCard_explorer"), "pointsText").text, "+100 pts");

        showTab(screen, "Shop");
        compare(findChild(screen, "shopCoinsText").text, "🪙 0");
        const refused = clickForMessage(shopButton(screen, 0));
        compare(refused[0], "Not enough coins");
        compare(refused[1], ScreenState.Error);
        compare(findChild(screen, "shopCoinsText").text, "🪙 0");
        compare(shopButton(screen, 0).text, "Buy");
    }

    function test_2_recordedMeditationsFillTheCardsAtOnce() {
        const screen = openScreen();
        RewardService.setActivityService(ActivityService);
        for (let i = 0; i < 7; ++i)
            ActivityService.recordMeditation("Breathing", 5);

        // The counts follow once the activity log has been read.
        tryVerify(() => findChild(screen, "rewardCard_meditation_10") !== null
                  && findChild(screen, "rewardCard_meditation_10").progressText === "7 / 10", 5000);
        const master = findChild(screen, "rewardCard_meditation_10");
        compare(master.progressValue, 0.7);
        verify(!master.unlocked);
        const beginner = findChild(screen, "rewardCard_meditation_5");
        compare(beginner.progressText, "7 / 5");
        compare(beginner.progressValue, 1);
        verify(findChild(beginner, "unlockedCheck").visible);
        verify(!findChild(beginner, "pointsText").visible);
        compare(findChild(screen, "unlockedCards").count, 2);
        compare(findChild(screen, "totalPointsText").text, "75");
        compare(findChild(screen, "coinsText").text, "🪙 75");
        compare(findChild(screen, "streakText").text, "1 day streak");

        showTab(screen, "Stats");
        compare(findChild(screen, "stat_Meditations").valueText, "7");
        compare(findChild(screen, "stat_Mood Entries").valueText, "0");
        compare(findChild(screen, "stat_Current Streak").valueText, "1");
        compare(findChild(screen, "nextAchievements").count, 5);
        verify(findChild(screen, "next_streak_3"));
        verify(findChild(screen, "next_meditation_10"));
        verify(!findChild(screen, "next_meditation_25"));
    }

    function test_3_buyingTakesCoinsOnce() {
        const screen = openScreen();
        showTab(screen, "Shop");
        compare(findChild(screen, "shopCoinsText").text, "🪙 75");

        compare(clickForMessage(shopButton(screen, 4))[0], "Not enough coins"); // 100 coins
        compare(findChild(screen, "shopCoinsText").text, "🪙 75");

        compare(clickForMessage(shopButton(screen, 0))[0], "🎨 Custom Theme purchased!"); // 50 coins
        compare(findChild(screen, "shopCoinsText").text, "🪙 25");
        compare(shopButton(screen, 0).text, "Owned");
        verify(!shopButton(screen, 0).enabled);
        compare(RewardService.totalPoints, 75);
    }
}

import QtQuick
import QtTest
import Vovedi
import VovediTest

// The meditation screen offscreen on the manual clock: the catalogue, a session run to its
// end, and the history sheet.
TestCase {
    id: testCase
    name: "MeditationScreen"
    when: windowShown
    visible: true
    width: 480
    height: 800

    Component {
        id: screenComponent
        MeditationScreen {
            anchors.fill: parent
        }
    }

    function itemsNamed(item, name) {
        let found = item.objectName === name ? [item] : [];
        const children = item.children || [];
        for (let i = 0; i < children.length; ++i)
            found = found.concat(itemsNamed(children[i], name));
        return found;
    }

    function test_aSessionRunsToItsEndAndJoinsTheHistory() {
        const screen = createTemporaryObject(screenComponent, testCase);
        verify(screen);
        const list = findChild(screen, "sessionList");
        list.cacheBuffer = 10000; // every section built at once
        tryCompare(list, "count", 6);
        compare(itemsNamed(list.contentItem, "sectionHeading").map(h => h.text),
                ["Breathing", "Mindfulness", "Sleep", "Stress_relief", "Quick", "Relaxation"]);

        const sheet = findChild(screen, "sessionHistorySheet");
        mouseClick(findChild(screen, "historyButton"));
        tryCompare(sheet, "opened", true);
        verify(findChild(sheet.contentItem, "historyEmpty").visible);
        mouseClick(findChild(sheet.contentItem, "historyCloseButton"));
        tryCompare(sheet, "opened", false);

        const panel = findChild(screen, "nowPlayingPanel");
        verify(!panel.visible);
        list.positionViewAtIndex(4, ListView.Beginning);
        waitForRendering(list);
        findChild(list.contentItem, "startButton_Quick Calm").clicked();
        verify(panel.visible);
        compare(findChild(screen, "nowPlayingTitle").text, "Quick Calm");
        compare(findChild(screen, "positionText").text, "00:00");
        compare(findChild(screen, "totalText").text, "03:00");
        compare(findChild(screen, "playPauseButton").iconName, "pause");

        TestPlatform.advance(181000);
        compare(findChild(screen, "positionText").text, "03:00");
        compare(findChild(screen, "playPauseButton").iconName, "play_arrow");
        verify(panel.visible, "the completed session stays");

        sheet.open();
        tryCompare(sheet, "opened", true);
        verify(!findChild(sheet.contentItem, "historyEmpty").visible);
        compare(itemsNamed(sheet.contentItem, "historyDetail").map(d => d.text), ["3 minutes • quick"]);
        compare(itemsNamed(sheet.contentItem, "historyDate").map(d => d.text), ["1/5/2026"]);
        sheet.close();
        tryCompare(sheet, "opened", false);

        findChild(screen, "stopButton").clicked();
        verify(!panel.visible);
    }
}

import QtQuick
import QtQuick.Controls
import QtTest
import Vovedi

// Help in a crisis and reply feedback on the chat screen, answered by the offline engine; the
// help sheet and the safety plan written from it.
TestCase {
    id: testCase
    name: "Care"
    when: windowShown
    visible: true
    width: 560
    height: 900

    Component {
        id: chatComponent
        AiChatScreen {
            anchors.fill: parent
        }
    }

    function itemsNamed(item, name) {
        if (!item)
            return [];
        let found = item.objectName === name ? [item] : [];
        const children = item.children || [];
        for (let i = 0; i < children.length; ++i)
            found = found.concat(itemsNamed(children[i], name));
        return found;
    }

    function openChat() {
        AiService.clearChatHistory();
        const screen = createTemporaryObject(chatComponent, testCase);
        verify(screen);
        return screen;
    }

    function send(screen, text) {
        const state = findChild(screen, "aiChatScreenState");
        state.draft = text;
        state.sendMessage();
        tryCompare(AiService, "isLoading", false, 5000);
    }

    function openSheet(screen) {
        const button = findChild(screen, "getHelpButton");
        mouseClick(button);
        const sheet = findChild(button, "crisisHelpSheet");
        tryCompare(sheet, "position", 1.0);
        return sheet;
    }

    function test_crisisReplyHighlightsTheHelpAndAnOrdinaryOneDoesNot() {
        const screen = openChat();
        const button = findChild(screen, "getHelpButton");
        verify(!button.highlighted);
        const calm = button.Accessible.description;

        send(screen, "I'm just a burden to everyone");
        tryCompare(button, "highlighted", true);
        verify(button.Accessible.description !== calm);
        verify(AiService.messageAt(1).text.indexOf("988") >= 0);

        send(screen, "I'm dying of laughter");
        tryCompare(button, "highlighted", false);
        compare(button.Accessible.description, calm);
    }

    function test_sheetPutsTheOwnCrisisLineFirstAndOpensThePlan() {
        const screen = openChat();
        const state = findChild(screen, "aiChatScreenState");
        let sheet = openSheet(screen);
        const content = itemsNamed(sheet.contentItem, "crisisHelpContent")[0];
        verify(content);
        const ownLine = itemsNamed(content, "ownCrisisLine")[0];
        verify(!ownLine.visible);
        verify(itemsNamed(content, "lifeline988")[0].visible);
        verify(itemsNamed(content, "emptyPlanNote")[0].visible);

        // Writing the plan from the sheet: the crisis line, then a warning sign.
        const edit = itemsNamed(content, "editSafetyPlanButton")[0];
        mouseClick(edit);
        let page = null;
        tryVerify(() => {
            page = itemsNamed(sheet.contentItem, "safetyPlanScreen")[0];
            return page !== undefined && page.StackView.status === StackView.Active;
        });
        const name = itemsNamed(page, "crisisLineName")[0];
        const phone = itemsNamed(page, "crisisLinePhone")[0];
        name.text = "Samaritans";
        phone.text = "116 123";
        mouseClick(itemsNamed(page, "saveCrisisLineButton")[0]);
        tryCompare(SafetyPlanService, "crisisLinePhone", "116 123");

        const warningPart = itemsNamed(page, "planPart_warning_signs")[0];
        const newLine = itemsNamed(warningPart, "newPlanLineText")[0];
        newLine.text = "I stop answering messages";
        mouseClick(itemsNamed(warningPart, "addPlanLineButton")[0]);
        tryCompare(SafetyPlanService, "isEmpty", false);
        compare(SafetyPlanService.lines.length, 2);
        tryCompare(newLine, "text", "");

        // Back in the sheet, the own line comes before the lifeline.
        mouseClick(itemsNamed(page, "safetyPlanBackButton")[0]);
        tryVerify(() => ownLine.visible);
        verify(ownLine.y < itemsNamed(content, "lifeline988")[0].y);
        verify(!itemsNamed(content, "emptyPlanNote")[0].visible);
        sheet.close();
        tryCompare(sheet, "position", 0.0);
    }

    function test_feedbackIsOfferedOnOfflineRepliesAndCanBeChanged() {
        const screen = openChat();
        send(screen, "hello");
        send(screen, "Who are you?"); // the fixed identity answer has no learning record
        const list = findChild(screen, "messageList");
        // One row per bubble; only the offline engine's reply to "hello" shows it.
        let offered = [];
        tryVerify(() => {
            offered = itemsNamed(list.contentItem, "feedbackRow").filter(row => row.visible);
            return offered.length === 1;
        });
        compare(offered[0].parent.text, AiService.messageAt(1).text);

        const helpful = itemsNamed(offered[0], "helpfulButton")[0];
        const notHelpful = itemsNamed(offered[0], "notHelpfulButton")[0];
        mouseClick(helpful);
        tryCompare(helpful, "chosen", true);
        mouseClick(notHelpful);
        tryCompare(notHelpful, "chosen", true);
        verify(!helpful.chosen);
        mouseClick(notHelpful); // taken back
        tryCompare(notHelpful, "chosen", false);
    }
}

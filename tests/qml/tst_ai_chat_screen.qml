import QtQuick
import QtTest
import Vovedi
import VovediTest

// The chat screen driven as a person would: typing, Enter, the Send button, the topics sheet
// and the clear-chat dialog, answered by the offline engine.
TestCase {
    id: testCase
    name: "AiChatScreen"
    when: windowShown
    visible: true
    width: 480
    height: 800

    Component {
        id: screenComponent
        AiChatScreen {
            anchors.fill: parent
        }
    }

    function init() {
        testCase.width = 480;
    }

    function openScreen() {
        AiService.clearChatHistory();
        const screen = createTemporaryObject(screenComponent, testCase);
        verify(screen);
        return screen;
    }

    function typeInto(screen, text) {
        const input = findChild(screen, "messageInput");
        mouseClick(input);
        tryCompare(input, "activeFocus", true);
        for (const character of text)
            keyClick(character);
        return input;
    }

    function itemsNamed(item, name) {
        let found = item.objectName === name ? [item] : [];
        const children = item.children || [];
        for (let i = 0; i < children.length; ++i)
            found = found.concat(itemsNamed(children[i], name));
        return found;
    }

    function waitForReply() {
        tryCompare(AiService, "isLoading", false, 5000);
    }

    function test_welcomeViewGivesWayToTheConversation() {
        const screen = openScreen();
        const welcome = findChild(screen, "welcomeView");
        const list = findChild(screen, "messageList");
        verify(welcome.visible);
        verify(!list.visible);

        typeInto(screen, "hello");
        mouseClick(findChild(screen, "sendButton"));
        waitForReply();
        verify(!welcome.visible);
        verify(list.visible);
        compare(AiService.messageCount, 2);
        compare(AiService.messageAt(0).text, "hello");
        compare(AiService.messageAt(0).isUser, true);
        compare(findChild(screen, "messageInput").text, "");
    }

    function test_blankInputSendsNothingAndIsKept() {
        const screen = openScreen();
        const input = typeInto(screen, "   ");
        mouseClick(findChild(screen, "sendButton"));
        keyClick(Qt.Key_Return);
        compare(AiService.messageCount, 0);
        compare(input.text, "   ");
    }

    function test_inputIsDisabledWhileTheCompanionThinks() {
        const screen = openScreen();
        // A sound command waits for the sound server, which holds the reply back.
        TestPlatform.holdSoundServer();
        const input = typeInto(screen, "play rain");
        const send = findChild(screen, "sendButton");
        keyClick(Qt.Key_Return);
        // The user's message is shown at once and the input waits for the reply.
        compare(AiService.messageCount, 1);
        compare(input.enabled, false);
        compare(send.enabled, false);
        compare(input.placeholderText, "AI is thinking...");
        TestPlatform.releaseSoundServer();
        waitForReply();
        compare(input.enabled, true);
        compare(input.placeholderText, "Ask me anything...");
        compare(AiService.messageCount, 2);
    }

    function test_shiftEnterStartsANewLineAndEnterSends() {
        const screen = openScreen();
        const input = typeInto(screen, "first");
        keyClick(Qt.Key_Return, Qt.ShiftModifier);
        keyClick("2");
        compare(input.text, "first\n2");
        keyClick(Qt.Key_Return);
        waitForReply();
        compare(AiService.messageAt(0).text, "first\n2");
    }

    function test_topicChipSendsTellMeAbout() {
        const screen = openScreen();
        mouseClick(findChild(screen, "exploreTopicsButton"));
        const sheet = findChild(screen, "quickTopicsSheet");
        tryCompare(sheet, "position", 1.0);
        let chips = [];
        tryVerify(() => {
            chips = itemsNamed(sheet.contentItem, "topicChip");
            return chips.length === 8;
        });
        const topic = chips[2].text;
        mouseClick(chips[2]);
        tryCompare(sheet, "visible", false);
        waitForReply();
        compare(AiService.messageAt(0).text, "Tell me about " + topic);
        const list = findChild(screen, "messageList");
        tryVerify(() => itemsNamed(list.contentItem, "bubbleText").some(b => b.text === "Tell me about " + topic));
    }

    function test_encouragementIsSentAsTheUsersMessage() {
        const screen = openScreen();
        mouseClick(findChild(screen, "exploreTopicsButton"));
        const sheet = findChild(screen, "quickTopicsSheet");
        tryCompare(sheet, "position", 1.0);
        mouseClick(findChild(sheet.contentItem, "encouragementButton"));
        waitForReply();
        compare(AiService.messageCount, 2);
        compare(AiService.messageAt(0).isUser, true);
        verify(AiService.messageAt(0).text.length > 10);
    }

    function test_clearChatAsksFirst() {
        const screen = openScreen();
        typeInto(screen, "hello");
        keyClick(Qt.Key_Return);
        waitForReply();

        const dialog = findChild(screen, "clearChatDialog");
        mouseClick(findChild(screen, "clearChatButton"));
        tryCompare(dialog, "opened", true);
        mouseClick(findChild(dialog, "clearChatDialogCancel"));
        tryCompare(dialog, "visible", false);
        compare(AiService.messageCount, 2);

        mouseClick(findChild(screen, "clearChatButton"));
        tryCompare(dialog, "opened", true);
        mouseClick(findChild(dialog, "clearChatDialogConfirm"));
        tryCompare(dialog, "visible", false);
        compare(AiService.messageCount, 0);
        verify(findChild(screen, "welcomeView").visible);
    }

    function test_listScrollsToTheNewestReply() {
        const screen = openScreen();
        const list = findChild(screen, "messageList");
        for (let i = 0; i < 6; ++i) {
            typeInto(screen, "Tell me something about work and sleep, number " + i);
            keyClick(Qt.Key_Return);
            waitForReply();
        }
        verify(list.contentHeight > list.height);
        tryVerify(() => list.atYEnd, 2000, "scrolled to the newest reply");
    }

    // Narrow as half a laptop screen, or wide as a monitor: the conversation and the input
    // keep a reading width in the middle, and nothing leaves the screen.
    function test_keepsAReadingWidthAtAnyWindowWidth_data() {
        return [
            { tag: "360 px", width: 360 },
            { tag: "1400 px", width: 1400 },
        ];
    }

    function test_keepsAReadingWidthAtAnyWindowWidth(row) {
        testCase.width = row.width;
        const screen = openScreen();
        typeInto(screen, "hello");
        mouseClick(findChild(screen, "sendButton"));
        waitForReply();
        const column = Math.min(row.width, Theme.contentMaxWidth);
        const list = findChild(screen, "messageList");
        compare(list.width, column);
        compare(list.mapToItem(screen, 0, 0).x, (row.width - column) / 2);
        const send = findChild(screen, "sendButton");
        const sendRight = send.mapToItem(screen, send.width, 0).x;
        verify(sendRight <= (row.width + column) / 2, "send button inside the column: " + sendRight);
        const input = findChild(screen, "messageInput");
        verify(input.width >= 200, "room to type: " + input.width);
        for (const bubble of itemsNamed(list.contentItem, "companionBubble")) {
            const right = bubble.mapToItem(screen, bubble.width, 0).x;
            verify(right <= (row.width + column) / 2, "reply inside the column: " + right);
        }
    }
}

import QtQuick
import QtQuick.Controls
import QtTest
import Vovedi
import VovediCallTest

// The call screen pushed on a navigation stack and driven through calls with a fake
// recogniser and voice on the manual clock. The tests share one call service, in order.
TestCase {
    id: testCase
    name: "CallScreen"
    when: windowShown
    visible: true // the screen's views are checked for what is shown
    width: 480
    height: 860

    StackView {
        id: stack
        anchors.fill: parent
        initialItem: Item { objectName: "home" }
    }

    // What the screen reports to the window's message bar.
    SignalSpy {
        id: messages
        signalName: "message"
    }

    Component {
        id: screenComponent
        CallScreen {}
    }

    function openScreen() {
        const screen = stack.push(screenComponent);
        tryCompare(stack, "busy", false);
        return screen;
    }

    function leaveScreen(screen) {
        const back = findChild(screen, "backButton");
        waitForRendering(screen);
        mouseClick(back);
        tryCompare(stack, "depth", 1);
        tryCompare(stack, "busy", false);
    }

    // Whatever a failed test left behind: back to the first page, no call running.
    function cleanup() {
        while (stack.depth > 1)
            stack.pop(null, StackView.Immediate);
        CallTestDriver.endAnyCall();
    }

    function child(screen, name) {
        const item = findChild(screen, name);
        verify(item, "no " + name);
        return item;
    }

    function shows(screen, name) {
        const item = findChild(screen, name);
        return item !== null && item.visible;
    }

    function statusOf(screen) {
        const label = child(screen, "statusText");
        return { text: label.text, color: String(label.color) };
    }

    // Lets the greeting (or a reply) be spoken to its end.
    function finishSpeaking() {
        const spoken = CallTestDriver.spoken();
        CallTestDriver.advance(CallTestDriver.speakingTime(spoken[spoken.length - 1]));
    }

    // A whole short call: greeting, one turn, reply, end.
    function placeCall(words) {
        const screen = openScreen();
        mouseClick(child(screen, "startCallButton"));
        CallTestDriver.advance(800);
        CallTestDriver.advance(CallTestDriver.speakingTime(CallTestDriver.spoken().pop()), 10);
        const spokenBefore = CallTestDriver.spoken().length;
        CallTestDriver.hear(words);
        CallTestDriver.finishSession(words);
        tryVerify(() => { CallTestDriver.advance(0); return CallTestDriver.spoken().length > spokenBefore; });
        CallTestDriver.advance(CallTestDriver.speakingTime(CallTestDriver.spoken().pop()) + 500, 10);
        mouseClick(child(screen, "endCallButton"));
        CallTestDriver.advance(1000, 10);
        leaveScreen(screen);
    }

    function test_1_startViewWithAnEmptyLog() {
        const screen = openScreen();
        verify(shows(screen, "startView"));
        const title = child(screen, "callTitle");
        compare(title.text, "Call Vovedi");
        // A title bar in the surface colour, its title in the middle of the bar.
        const bar = child(screen, "callTitleBar");
        compare(String(bar.background.color), String(Theme.appBarBackground));
        compare(title.horizontalAlignment, Text.AlignHCenter);
        fuzzyCompare(title.mapToItem(bar, title.width / 2, 0).x, bar.width / 2, 1);
        verify(!shows(screen, "recentCallsHeading"));
        verify(!shows(screen, "clearHistoryButton"));
        verify(!child(screen, "startAvatar").animated);
        leaveScreen(screen);
    }

    function test_2_aCallThroughTheScreen() {
        const screen = openScreen();
        mouseClick(child(screen, "startCallButton"));
        verify(shows(screen, "callView"));
        compare(statusOf(screen).text, "Connecting...");
        compare(statusOf(screen).color, "#b45309");
        compare(child(screen, "durationText").text, "00:00");
        // Before any transcript, status, avatar and timer sit in the middle of the upper part.
        const view = child(screen, "callView");
        const controls = child(screen, "callControls");
        waitForRendering(view);
        for (const name of ["statusText", "callAvatar", "durationText"]) {
            const item = child(screen, name);
            fuzzyCompare(item.mapToItem(view, item.width / 2, 0).x, view.width / 2, 1);
        }
        const avatar = child(screen, "callAvatar");
        fuzzyCompare(avatar.mapToItem(view, 0, avatar.height / 2).y, (view.height - controls.height) / 2, 40);

        // The greeting: speaking, glowing, only End and Interrupt enabled.
        CallTestDriver.advance(800);
        compare(statusOf(screen).text, "Vovedi is speaking...");
        verify(child(child(screen, "callAvatar"), "avatarGlow").visible);
        verify(child(screen, "interruptButton").enabled);
        verify(!child(screen, "sendButton").enabled);
        verify(child(screen, "endCallButton").enabled);
        compare(child(screen, "transcript").count, 1);
        // Icon-only controls are named for a screen reader by their tooltips.
        for (const [name, spoken] of [["sendButton", "Send"], ["interruptButton", "Interrupt"],
                                      ["endCallButton", "End call"], ["backButton", "Back"]])
            compare(child(screen, name).Accessible.name, spoken);

        // Listening: green, no glow; Send waits for the first words.
        finishSpeaking();
        compare(statusOf(screen).text, "Listening...");
        compare(statusOf(screen).color, "#047857");
        verify(!child(child(screen, "callAvatar"), "avatarGlow").visible);
        verify(!child(screen, "interruptButton").enabled);
        verify(!child(screen, "sendButton").enabled);
        verify(!shows(screen, "liveTextBox"));
        CallTestDriver.hear("I had a long day");
        verify(shows(screen, "liveTextBox"));
        compare(child(screen, "liveText").text, "I had a long day");
        verify(child(screen, "sendButton").enabled);

        // Send takes the turn; the reply is prepared and spoken.
        mouseClick(child(screen, "sendButton"));
        compare(statusOf(screen).text, "Vovedi is speaking...");
        // The offline engine records the exchange in the store, then answers.
        tryVerify(() => { CallTestDriver.advance(0); return CallTestDriver.spoken().length === 2; });
        const transcript = child(screen, "transcript");
        compare(transcript.count, 3);
        compare(transcript.itemAtIndex(1).children[1].text, "I had a long day");
        verify(!shows(screen, "liveTextBox"));

        // After the reply: blue while active, green again once listening.
        finishSpeaking();
        compare(statusOf(screen).text, "Listening...");
        compare(statusOf(screen).color, "#1d4ed8");
        CallTestDriver.advance(500);
        compare(statusOf(screen).color, "#047857");

        // Leaving the screen does not end the call; the duration goes on counting.
        const shown = child(screen, "durationText").text;
        leaveScreen(screen);
        CallTestDriver.advance(3000);
        const again = openScreen();
        verify(shows(again, "callView"));
        verify(child(again, "durationText").text !== shown);
        compare(child(again, "transcript").count, 3);

        // Ending: grey, then the start view with the call on top of Recent Calls.
        mouseClick(child(again, "endCallButton"));
        compare(statusOf(again).text, "Ending call...");
        compare(statusOf(again).color, "#6b7280");
        verify(!shows(again, "clearHistoryButton"));
        CallTestDriver.advance(600);
        verify(shows(again, "startView"));
        verify(shows(again, "recentCallsHeading"));
        const calls = child(again, "recentCalls");
        compare(calls.count, 1);
        compare(child(calls.itemAt(0), "recentCallTitle").text.indexOf("Today "), 0);
        verify(/^\dm \d+s • 3 messages$/.test(child(calls.itemAt(0), "recentCallSubtitle").text));
        verify(shows(again, "clearHistoryButton"));
        leaveScreen(again);
    }

    function test_3_interruptingTheGreetingListensAndTakesTheNextTurn() {
        const screen = openScreen();
        mouseClick(child(screen, "startCallButton"));
        CallTestDriver.advance(800);
        mouseClick(child(screen, "interruptButton"));
        // Listening for real (green), not resting in active with the microphone open.
        compare(child(screen, "callScreenState").callState, "listening");
        compare(statusOf(screen).text, "Listening...");
        compare(statusOf(screen).color, "#047857");
        verify(!child(screen, "interruptButton").enabled);

        // The recogniser's pause limit passes without words: it listens again.
        CallTestDriver.finishSession();
        CallTestDriver.advance(100);
        compare(child(screen, "callScreenState").callState, "listening");

        const spokenBefore = CallTestDriver.spoken().length;
        CallTestDriver.hear("are you there");
        verify(child(screen, "sendButton").enabled);
        CallTestDriver.finishSession("are you there");
        compare(statusOf(screen).text, "Vovedi is speaking...");
        tryVerify(() => { CallTestDriver.advance(0); return CallTestDriver.spoken().length > spokenBefore; });
        compare(child(screen, "transcript").count, 3);
        mouseClick(child(screen, "endCallButton"));
        CallTestDriver.advance(600);
        leaveScreen(screen);
    }

    function test_4_sevenCallsListFiveAndClearingEmptiesTheLog() {
        for (let i = 0; i < 5; ++i)
            placeCall("hello " + i);
        const screen = openScreen();
        messages.target = child(screen, "callScreenState");
        compare(child(screen, "recentCalls").count, 5); // of seven
        mouseClick(child(screen, "clearHistoryButton"));
        const dialog = child(screen, "clearHistoryDialog");
        tryCompare(dialog, "opened", true);
        mouseClick(child(dialog, "clearHistoryDialogCancel"));
        tryCompare(dialog, "visible", false);
        compare(child(screen, "recentCalls").count, 5);

        mouseClick(child(screen, "clearHistoryButton"));
        tryCompare(dialog, "opened", true);
        mouseClick(child(dialog, "clearHistoryDialogConfirm"));
        tryCompare(dialog, "visible", false);
        verify(!shows(screen, "recentCallsHeading"));
        verify(!shows(screen, "clearHistoryButton"));
        compare(messages.count, 1);
        compare(messages.signalArguments[0][0], "Call history cleared");
        leaveScreen(screen);
    }

    function test_5_durationFormat_data() {
        return [
            { tag: "zero", seconds: 0, text: "00:00" },
            { tag: "75 s", seconds: 75, text: "01:15" },
            { tag: "99 min", seconds: 99 * 60 + 59, text: "99:59" },
            { tag: "100 min", seconds: 6000, text: "100:00" },
        ];
    }

    function test_5_durationFormat(row) {
        const screen = openScreen();
        compare(child(screen, "callScreenState").formatDuration(row.seconds), row.text);
        leaveScreen(screen);
    }

    function test_6_aCallPastNinetyNineMinutesShowsThreeMinuteDigits() {
        const screen = openScreen();
        mouseClick(child(screen, "startCallButton"));
        CallTestDriver.advance(800);
        finishSpeaking();
        CallTestDriver.advance(6000 * 1000, 1000);
        verify(/^10\d:\d\d$/.test(child(screen, "durationText").text), child(screen, "durationText").text);
        mouseClick(child(screen, "endCallButton"));
        CallTestDriver.advance(600);
        leaveScreen(screen);
    }
}

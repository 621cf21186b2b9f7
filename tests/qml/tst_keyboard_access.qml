import QtQuick
import QtQuick.Controls
import QtTest
import Vovedi

// Keyboard-only use: Enter activates the focused button (as Space does) but leaves fields
// their own Enter; Tab leaves the chat field; the unlock screen starts in its PIN field; a PIN
// field is named by its label and stays a password field for assistive technology.
TestCase {
    id: testCase
    name: "KeyboardAccess"
    when: windowShown
    visible: true
    width: 480
    height: 800

    Component {
        id: controlsComponent
        Column {
            property alias button: button
            property alias toolButton: toolButton
            property alias roundButton: roundButton
            property alias switchControl: switchControl
            property alias field: field
            Button { id: button; text: "Plain" }
            ToolButton { id: toolButton; text: "Tool" }
            RoundButton { id: roundButton; text: "R" }
            Switch { id: switchControl; text: "On" }
            TextField { id: field }
        }
    }

    Component {
        id: chatComponent
        AiChatScreen { anchors.fill: parent }
    }

    Component {
        id: authComponent
        AuthScreen { anchors.fill: parent }
    }

    Component {
        id: pinFieldComponent
        PinField { label: "Confirm PIN"; hint: "Again"; revealable: true; width: 300 }
    }

    SignalSpy { id: clicks; signalName: "clicked" }
    SignalSpy { id: accepted; signalName: "accepted" }

    function test_enterActivatesTheFocusedButton_data() {
        return [
            { tag: "Button", name: "button", key: Qt.Key_Return },
            { tag: "ToolButton", name: "toolButton", key: Qt.Key_Return },
            { tag: "RoundButton with keypad Enter", name: "roundButton", key: Qt.Key_Enter },
        ];
    }

    function test_enterActivatesTheFocusedButton(row) {
        const controls = createTemporaryObject(controlsComponent, testCase);
        const button = controls[row.name];
        clicks.clear();
        clicks.target = button;
        button.forceActiveFocus(Qt.TabFocusReason);
        keyClick(row.key);
        compare(clicks.count, 1);
        // Shift+Enter is not Enter.
        keyClick(row.key, Qt.ShiftModifier);
        compare(clicks.count, 1);
    }

    function test_enterTogglesASwitchAndLeavesAFieldItsOwnEnter() {
        const controls = createTemporaryObject(controlsComponent, testCase);
        controls.switchControl.forceActiveFocus(Qt.TabFocusReason);
        keyClick(Qt.Key_Return);
        verify(controls.switchControl.checked);

        accepted.clear();
        accepted.target = controls.field;
        controls.field.forceActiveFocus();
        keyClick(Qt.Key_Return);
        compare(accepted.count, 1);
    }

    function test_tabLeavesTheChatFieldForSend() {
        AiService.clearChatHistory();
        const screen = createTemporaryObject(chatComponent, testCase);
        const input = findChild(screen, "messageInput");
        mouseClick(input);
        tryCompare(input, "activeFocus", true);
        keyClick("a");
        keyClick(Qt.Key_Tab);
        compare(input.text, "a");
        verify(!input.activeFocus);
        const send = findChild(screen, "sendButton");
        verify(send.activeFocus);
        keyClick(Qt.Key_Backtab);
        verify(input.activeFocus);
    }

    function test_unlockScreenStartsInThePinField() {
        const screen = createTemporaryObject(authComponent, testCase);
        tryCompare(findChild(screen, "pinField").field, "activeFocus", true);
    }

    function test_pinFieldIsNamedByItsLabelAndStaysAPasswordField() {
        const pin = createTemporaryObject(pinFieldComponent, testCase);
        // Qt 6.4 hands out no name for a password field: the label reaches it as the description.
        compare(pin.field.Accessible.description, "Confirm PIN, Again");
        const eye = findChild(pin, "revealButton");
        compare(eye.Accessible.name, "Show PIN");
        verify(pin.field.Accessible.passwordEdit);
        mouseClick(eye);
        compare(pin.field.echoMode, TextInput.Normal);
        compare(eye.Accessible.name, "Hide PIN");
        verify(pin.field.Accessible.passwordEdit);
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vovedi

// The window's one message bar: one text at a time at the bottom, shown for a while on a
// coloured strip (red for errors, green for successes, orange for warnings, neutral
// otherwise), with an optional action that goes back to the screen state that asked for it.
Rectangle {
    id: root

    property string text: ""
    property int kind: ScreenState.Plain
    property string actionText: ""
    property int durationMs: 4000
    // Whose action the button triggers; cleared when that state goes away.
    property ScreenState source: null

    // Shows every message of `state` from now on (a screen's state, as the gate and the home
    // screen hand them over).
    function follow(state: ScreenState) {
        if (state === null)
            return;
        state.message.connect((text, kind, durationMs, actionText) => root.show(text, kind, durationMs, actionText, state));
    }

    function show(message: string, messageKind: int, durationMs: int, actionText: string, source: ScreenState) {
        root.text = message;
        root.kind = messageKind;
        root.actionText = actionText;
        root.source = source;
        root.durationMs = durationMs > 0 ? durationMs : 4000;
        hideTimer.interval = root.durationMs;
        hideTimer.restart();
        if (root._content === null)
            root._content = contentComponent.createObject(root);
        root.visible = true;
    }

    function hide() {
        hideTimer.stop();
        root.visible = false;
    }

    objectName: "messageBar"
    visible: false
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 12
    width: parent ? Math.min(parent.width - 24, Theme.contentMaxWidth) : Theme.contentMaxWidth
    height: (root._content ? root._content.implicitHeight : 0) + 28
    radius: 6
    z: 100
    color: root.kind === ScreenState.Error ? Theme.errorFill
         : root.kind === ScreenState.Success ? Theme.successFill
         : root.kind === ScreenState.Warning ? Theme.warning
         : Theme.messageBarBackground

    // The text and the action, made when the first message comes rather than with the window
    // (made here: Qt 6.4's Loader refuses a bound component).
    property Item _content: null
    Component {
        id: contentComponent
        Item {
            anchors.fill: parent
            implicitHeight: Math.max(label.implicitHeight, action.visible ? action.implicitHeight : 0)

            Label {
                id: label
                objectName: "messageBarText"
                anchors.left: parent.left
                anchors.right: action.visible ? action.left : parent.right
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 14
                verticalAlignment: Text.AlignVCenter
                wrapMode: Text.Wrap
                text: root.text
                color: root.kind === ScreenState.Plain ? Theme.messageBarText
                     : root.kind === ScreenState.Warning ? Theme.onWarning : Theme.onPrimary
                font: Theme.bodyMedium
            }

            Button {
                id: action
                objectName: "messageBarAction"
                visible: root.actionText !== ""
                anchors.right: parent.right
                anchors.rightMargin: 6
                anchors.verticalCenter: parent.verticalCenter
                text: root.actionText
                flat: true
                Material.foreground: label.color
                onClicked: {
                    const source = root.source;
                    root.hide();
                    if (source)
                        source.triggerMessageAction();
                }
            }
        }
    }

    Timer {
        id: hideTimer
        onTriggered: root.visible = false
    }
}

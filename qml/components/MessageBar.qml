import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import Vovedi

// The message bar at the bottom of a screen: one text at a time, shown for a while on a
// coloured strip (red for errors, green for successes, orange for warnings, the surface
// colour otherwise), with an optional action button at its end.
Rectangle {
    id: root

    property alias text: label.text
    property string kind: "info"
    property string actionText: ""
    property int durationMs: 4000

    // The action button was pressed (the bar closes).
    signal actionTriggered()

    function show(message, messageKind, durationMs, actionText) {
        label.text = message;
        root.kind = messageKind || "info";
        root.actionText = actionText || "";
        root.durationMs = durationMs > 0 ? durationMs : 4000;
        hideTimer.interval = root.durationMs;
        hideTimer.restart();
        root.visible = true;
    }

    function hide() {
        hideTimer.stop();
        root.visible = false;
    }

    objectName: "messageBar"
    visible: false
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: 12
    height: Math.max(label.implicitHeight, action.visible ? action.implicitHeight : 0) + 28
    radius: 6
    z: 100
    color: root.kind === "error" ? Theme.error
         : root.kind === "success" ? "#10B981"
         : root.kind === "warning" ? "#FF9800"
         : (Theme.dark ? "#E5E7EB" : "#323232")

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
        color: root.kind === "info" && Theme.dark ? "#1F2937" : "white"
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
            root.hide();
            root.actionTriggered();
        }
    }

    Timer {
        id: hideTimer
        onTriggered: root.visible = false
    }
}

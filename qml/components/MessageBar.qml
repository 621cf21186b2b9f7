import QtQuick
import QtQuick.Controls
import Vovedi

// The message bar at the bottom of a screen: one text at a time, shown for a while on a
// coloured strip (red for errors, green for successes, the surface colour otherwise).
Rectangle {
    id: root

    property alias text: label.text
    property string kind: "info"

    function show(message, messageKind, durationMs) {
        label.text = message;
        root.kind = messageKind || "info";
        hideTimer.interval = durationMs > 0 ? durationMs : 4000;
        hideTimer.restart();
        root.visible = true;
    }

    objectName: "messageBar"
    visible: false
    anchors.left: parent ? parent.left : undefined
    anchors.right: parent ? parent.right : undefined
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.margins: 12
    height: label.implicitHeight + 28
    radius: 6
    z: 100
    color: root.kind === "error" ? Theme.error
         : root.kind === "success" ? "#10B981"
         : (Theme.dark ? "#E5E7EB" : "#323232")

    Label {
        id: label
        objectName: "messageBarText"
        anchors.fill: parent
        anchors.margins: 14
        verticalAlignment: Text.AlignVCenter
        wrapMode: Text.Wrap
        color: root.kind === "info" && Theme.dark ? "#1F2937" : "white"
        font: Theme.bodyMedium
    }

    Timer {
        id: hideTimer
        onTriggered: root.visible = false
    }
}

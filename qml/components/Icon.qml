pragma ComponentBehavior: Bound
import QtQuick

// One Material icon by its ligature name ("home", "psychology", "send"...), drawn from the
// system's Material Icons font.
Text {
    id: root

    property string name
    property real size: 24

    text: root.name
    font.family: "Material Icons"
    font.pixelSize: root.size
    renderType: Text.QtRendering
    horizontalAlignment: Text.AlignHCenter
    verticalAlignment: Text.AlignVCenter
    Accessible.ignored: true
}

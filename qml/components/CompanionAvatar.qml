pragma ComponentBehavior: Bound
import QtQuick
import Vovedi

// The companion's avatar: a filled circle in the primary colour with a white companion icon,
// set in a wider circle shaded softly outward. While `animated`, a glow follows `pulse`
// (0 to 1): spread 10 + 10v, blur 30 + 20v, primary colour at opacity 0.3 + 0.3v.
Item {
    id: root

    property bool animated: false
    property real pulse: 0
    property real size: 200

    readonly property real glowSpread: 10 + 10 * root.pulse
    readonly property real glowBlur: 30 + 20 * root.pulse
    readonly property real glowOpacity: 0.3 + 0.3 * root.pulse

    implicitWidth: root.size
    implicitHeight: root.size

    // The glow: rings fading outward across the blur, beyond the spread.
    Item {
        id: glow
        objectName: "avatarGlow"
        anchors.centerIn: parent
        visible: root.animated
        width: root.size + 2 * (root.glowSpread + root.glowBlur)
        height: width

        Repeater {
            model: 6
            Rectangle {
                required property int index
                readonly property real reach: root.glowSpread + root.glowBlur * (index + 1) / 6
                anchors.centerIn: parent
                width: root.size + 2 * reach
                height: width
                radius: width / 2
                color: Theme.primary
                opacity: root.glowOpacity / 6 * (1 - index / 6)
            }
        }
    }

    // The outer circle, shaded from the primary colour outward.
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        gradient: Gradient {
            orientation: Gradient.Vertical
            GradientStop { position: 0.0; color: Theme.faded(Theme.primary, 0.28) }
            GradientStop { position: 1.0; color: Theme.faded(Theme.primary, 0.08) }
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: root.size * 0.7
        height: width
        radius: width / 2
        color: Theme.primary

        Icon {
            anchors.centerIn: parent
            name: "psychology"
            size: parent.width * 0.55
            color: Theme.onPrimary
        }
    }
}

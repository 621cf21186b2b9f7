pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The voice call with the companion: the start view with recent calls while no call runs,
// otherwise the in-call view with status, avatar, duration, live text, transcript and the
// three controls. Everything comes from the call service; leaving the screen leaves the call
// running.
ScreenPage {
    id: root

    objectName: "callScreen"
    screenState: callState

    // 0 to 1 and back every 1.5 seconds for as long as the screen is open.
    property real pulse

    function toneColor(tone) {
        switch (tone) {
        case "attention": return Theme.attentionText;
        case "info": return Theme.infoText;
        case "success": return Theme.successText;
        case "primary": return Theme.primary;
        default: return Theme.neutral;
        }
    }

    background: Rectangle { color: Theme.background }

    SequentialAnimation on pulse {
        loops: Animation.Infinite
        running: true
        NumberAnimation { from: 0; to: 1; duration: 750; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 750; easing.type: Easing.InOutSine }
    }

    CallScreenState {
        id: callState
        objectName: "callScreenState"
        callService: CallService
    }

    header: ToolBar {
        objectName: "callTitleBar"
        Material.background: Theme.appBarBackground
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            spacing: 4

            ToolButton {
                id: backButton
                objectName: "backButton"
                contentItem: Icon { name: "arrow_back"; color: Theme.appBarForeground }
                ToolTip.text: "Back"
                ToolTip.visible: hovered
                Accessible.name: "Back"
                onClicked: if (root.StackView.view) root.StackView.view.pop()
            }
            Label {
                objectName: "callTitle"
                text: "Call Vovedi"
                font: Theme.titleLarge
                color: Theme.appBarForeground
                horizontalAlignment: Text.AlignHCenter
                elide: Text.ElideRight
                Layout.fillWidth: true
            }
            // As wide as the back button whether or not the action shows, so the title stays
            // in the middle of the bar.
            Item {
                Layout.preferredWidth: backButton.implicitWidth
                Layout.preferredHeight: backButton.implicitHeight
                ToolButton {
                    objectName: "clearHistoryButton"
                    anchors.fill: parent
                    visible: callState.showsClearHistory
                    contentItem: Icon { name: "delete_sweep"; color: Theme.appBarForeground }
                    ToolTip.text: "Clear History"
                    ToolTip.visible: hovered
                    Accessible.name: "Clear History"
                    onClicked: clearDialog.open()
                }
            }
        }
    }

    // Help in a crisis, over both views; it stands out after a crisis reply.
    GetHelpButton {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.margins: 12
        z: 1
        highlighted: callState.lastReplyWasCrisis
    }

    // --- Start view ---------------------------------------------------------------------------

    Flickable {
        objectName: "startView"
        anchors.fill: parent
        visible: callState.showsStartView
        contentHeight: startColumn.implicitHeight + 48
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: startColumn
            width: Math.min(parent.width - 48, 560)
            x: (parent.width - width) / 2
            y: 24
            spacing: 16

            CompanionAvatar {
                objectName: "startAvatar"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 24
                size: 180
            }
            Label {
                text: "Call Vovedi"
                font: Theme.headlineMedium
                color: Theme.textPrimary
                Layout.alignment: Qt.AlignHCenter
            }
            Label {
                text: "Have a voice conversation with your AI companion"
                font: Theme.bodyLarge
                color: Theme.neutral
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                Layout.fillWidth: true
            }
            Button {
                id: startButton
                objectName: "startCallButton"
                text: "Start Call"
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
                Layout.preferredHeight: 56
                Layout.preferredWidth: 220
                background: Rectangle {
                    radius: height / 2
                    color: startButton.down ? Qt.darker(Theme.successFill, 1.15) : Theme.successFill
                    // The keyboard focus ring.
                    border.width: startButton.visualFocus ? 3 : 0
                    border.color: Theme.textPrimary
                }
                contentItem: RowLayout {
                    spacing: 10
                    Item { Layout.fillWidth: true }
                    Icon { name: "call"; color: Theme.onPrimary }
                    Label { text: startButton.text; color: Theme.onPrimary; font: Theme.titleMedium }
                    Item { Layout.fillWidth: true }
                }
                onClicked: callState.startCall()
            }

            // Recent calls: only when the log holds some.
            Label {
                objectName: "recentCallsHeading"
                visible: recentCalls.count > 0
                text: "Recent Calls"
                font: Theme.titleLarge
                color: Theme.textPrimary
                Layout.topMargin: 24
            }
            Repeater {
                id: recentCalls
                objectName: "recentCalls"
                model: callState.recentCalls

                delegate: Pane {
                    id: card
                    required property var modelData
                    objectName: "recentCall"
                    Layout.fillWidth: true
                    padding: 12
                    background: Rectangle {
                        radius: Theme.cardRadius
                        color: Theme.surface
                        border.color: Theme.divider
                    }

                    RowLayout {
                        anchors.fill: parent
                        spacing: 14
                        Rectangle {
                            Layout.preferredWidth: 40
                            Layout.preferredHeight: 40
                            radius: 20
                            color: Theme.successFill
                            Icon { anchors.centerIn: parent; name: "call"; size: 20; color: Theme.onPrimary }
                        }
                        ColumnLayout {
                            spacing: 2
                            Layout.fillWidth: true
                            Label {
                                objectName: "recentCallTitle"
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: card.modelData.title
                                font: Theme.titleMedium
                                color: Theme.textPrimary
                            }
                            Label {
                                objectName: "recentCallSubtitle"
                                Layout.fillWidth: true
                                elide: Text.ElideRight
                                text: card.modelData.subtitle
                                font: Theme.bodyMedium
                                color: Theme.textSecondary
                            }
                        }
                        Icon { name: "call"; size: 20; color: Theme.neutral }
                    }
                }
            }
        }
    }

    // --- In-call view -------------------------------------------------------------------------

    ColumnLayout {
        objectName: "callView"
        anchors.fill: parent
        visible: !callState.showsStartView
        spacing: 0

        ColumnLayout {
            Layout.fillWidth: true
            Layout.fillHeight: true
            Layout.margins: 24
            spacing: 16

            // With no transcript yet (while connecting), this and the spacer at the bottom
            // share the free height, so the status, avatar and timer sit in the middle; they
            // also fill the width, without which the column shrinks to its content and sits
            // against the left edge.
            Item {
                visible: transcriptView.count === 0
                Layout.fillHeight: true
                Layout.fillWidth: true
            }
            Label {
                objectName: "statusText"
                text: callState.statusText
                color: root.toneColor(callState.statusTone)
                font: Theme.titleLarge
                Layout.alignment: Qt.AlignHCenter
                Layout.topMargin: 8
            }
            CompanionAvatar {
                objectName: "callAvatar"
                animated: callState.avatarAnimated
                pulse: root.pulse
                size: 160
                Layout.alignment: Qt.AlignHCenter
                Layout.margins: 24
            }
            Label {
                objectName: "durationText"
                text: callState.durationText
                font.pixelSize: Math.round(32 * Theme.textScale)
                font.bold: true
                font.family: Theme.headlineLarge.family
                color: Theme.neutral
                Layout.alignment: Qt.AlignHCenter
            }
            Rectangle {
                objectName: "liveTextBox"
                visible: callState.liveText.length > 0
                Layout.fillWidth: true
                Layout.preferredHeight: liveText.implicitHeight + 24
                radius: 12
                color: Qt.rgba(Theme.primary.r, Theme.primary.g, Theme.primary.b, 0.1)
                Label {
                    id: liveText
                    objectName: "liveText"
                    anchors.fill: parent
                    anchors.margins: 12
                    text: callState.liveText
                    font.italic: true
                    font.pixelSize: Theme.bodyLarge.pixelSize
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
            ListView {
                id: transcriptView
                objectName: "transcript"
                visible: count > 0
                Layout.fillWidth: true
                Layout.fillHeight: true
                clip: true
                spacing: 8
                model: callState.transcript
                ScrollIndicator.vertical: ScrollIndicator {}

                delegate: RowLayout {
                    id: line
                    required property string content
                    required property bool isUser
                    width: ListView.view.width
                    spacing: 8
                    Icon {
                        name: line.isUser ? "person" : "psychology"
                        size: 18
                        color: line.isUser ? Theme.infoText : Theme.primary
                        Layout.alignment: Qt.AlignTop
                    }
                    Label {
                        objectName: "transcriptLine"
                        text: line.content
                        wrapMode: Text.Wrap
                        font: Theme.bodyMedium
                        color: line.isUser ? Theme.infoText : Theme.textPrimary
                        Layout.fillWidth: true
                    }
                }
            }
            Item {
                visible: transcriptView.count === 0
                Layout.fillHeight: true
                Layout.fillWidth: true
            }
        }

        // The control bar.
        Pane {
            objectName: "callControls"
            Layout.fillWidth: true
            padding: 20
            background: Rectangle {
                color: Theme.surface
                Rectangle { width: parent.width; height: 1; color: Theme.divider }
            }

            RowLayout {
                anchors.fill: parent

                Item { Layout.fillWidth: true }
                RoundButton {
                    objectName: "sendButton"
                    enabled: callState.canSend
                    flat: true
                    contentItem: Icon { name: "send"; color: Theme.successText; opacity: parent.enabled ? 1 : 0.35 }
                    ToolTip.text: "Send"
                    ToolTip.visible: hovered
                    Accessible.name: "Send"
                    onClicked: callState.sendCurrentTranscript()
                }
                Item { Layout.fillWidth: true }
                RoundButton {
                    objectName: "interruptButton"
                    enabled: callState.canInterrupt
                    flat: true
                    contentItem: Icon { name: "pan_tool"; color: Theme.attentionText; opacity: parent.enabled ? 1 : 0.35 }
                    ToolTip.text: "Interrupt"
                    ToolTip.visible: hovered
                    Accessible.name: "Interrupt"
                    onClicked: callState.interrupt()
                }
                Item { Layout.fillWidth: true }
                Item {
                    implicitWidth: 72
                    implicitHeight: 72
                    // The red glow around the end-call button.
                    Rectangle {
                        anchors.centerIn: parent
                        width: 88
                        height: 88
                        radius: 44
                        color: Qt.rgba(Theme.error.r, Theme.error.g, Theme.error.b, 0.25)
                    }
                    RoundButton {
                        id: endButton
                        objectName: "endCallButton"
                        anchors.fill: parent
                        background: Rectangle {
                            radius: width / 2
                            color: endButton.down ? Qt.darker(Theme.error, 1.15) : Theme.error
                            // The keyboard focus ring.
                            border.width: endButton.visualFocus ? 3 : 0
                            border.color: Theme.textPrimary
                        }
                        contentItem: Icon { name: "call_end"; color: Theme.onPrimary; size: 32 }
                        ToolTip.text: "End call"
                        ToolTip.visible: hovered
                        Accessible.name: "End call"
                        onClicked: callState.endCall()
                    }
                }
                Item { Layout.fillWidth: true }
            }
        }
    }

    ConfirmDialog {
        id: clearDialog
        objectName: "clearHistoryDialog"
        title: "Clear Call History"
        text: "Delete all call history? This cannot be undone."
        confirmText: "Delete"
        destructive: true
        onConfirmed: callState.clearCallHistory()
    }
}

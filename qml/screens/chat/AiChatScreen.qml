pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The chat with the companion: the conversation, the input area, the quick-topics sheet and
// the clear-chat dialog. On a wide window the conversation and the input keep a reading width.
ScreenPage {
    id: root

    objectName: "aiChatScreen"
    screenState: chat
    background: Rectangle { color: Theme.background }

    AiChatScreenState {
        id: chat
        objectName: "aiChatScreenState"
        aiService: AiService
        learning: LearningAiService
        onScrollToBottomRequested: scroller.scrollToEnd()
    }

    header: ToolBar {
        Material.background: Theme.appBarBackground
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            Item { Layout.preferredWidth: clearButton.width }
            Label {
                Layout.fillWidth: true
                horizontalAlignment: Text.AlignHCenter
                text: "Vovedi AI"
                font: Theme.titleLarge
                color: Theme.appBarForeground
            }
            ToolButton {
                objectName: "stopSpeakingButton"
                visible: chat.isSpeaking
                contentItem: Icon { name: "stop"; color: Theme.appBarForeground }
                ToolTip.visible: hovered
                ToolTip.text: "Stop speaking"
                Accessible.name: "Stop speaking"
                onClicked: chat.stopSpeaking()
            }
            ToolButton {
                id: clearButton
                objectName: "clearChatButton"
                contentItem: Icon { name: "delete_sweep"; color: Theme.appBarForeground }
                ToolTip.visible: hovered
                ToolTip.text: "Clear Chat"
                Accessible.name: "Clear Chat"
                onClicked: clearDialog.open()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        // Help in a crisis, always in reach; it stands out after a crisis reply.
        GetHelpButton {
            Layout.alignment: Qt.AlignRight
            Layout.topMargin: 8
            Layout.rightMargin: 12
            highlighted: chat.lastReplyWasCrisis
        }

        // Message area: the welcome view while the history is empty, the conversation otherwise.
        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            ColumnLayout {
                objectName: "welcomeView"
                visible: !chat.hasMessages
                anchors.centerIn: parent
                width: Math.min(parent.width - 48, 420)
                spacing: 12

                Icon {
                    Layout.alignment: Qt.AlignHCenter
                    name: "psychology"
                    size: 96
                    color: Theme.primary
                    opacity: 0.5
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Welcome to Vovedi AI"
                    font: Theme.headlineSmall
                    color: Theme.textPrimary
                }
                Label {
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: "Your personal AI assistant for any topic"
                    font: Theme.bodyLarge
                    color: Theme.subtleText
                }
                Button {
                    objectName: "exploreTopicsButton"
                    Layout.alignment: Qt.AlignHCenter
                    Layout.topMargin: 12
                    highlighted: true
                    Material.accent: Theme.primary
                    text: "Explore Topics"
                    icon.source: ""
                    contentItem: RowLayout {
                        spacing: 8
                        Icon { name: "explore"; size: 20; color: Theme.onPrimary }
                        Label { text: "Explore Topics"; color: Theme.onPrimary; font: Theme.titleMedium }
                    }
                    onClicked: topicsSheet.open()
                }
            }

            ListView {
                id: messageList
                objectName: "messageList"
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width, Theme.contentMaxWidth)
                visible: chat.hasMessages
                clip: true
                topMargin: 12
                bottomMargin: 12
                spacing: 10
                model: chat.messages
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar {}
                delegate: ChatBubble {
                    width: messageList.width
                    onFeedbackChosen: (row, choice) => chat.setFeedback(row, choice)
                }

                NumberAnimation {
                    id: scroller
                    objectName: "scrollAnimation"
                    target: messageList
                    property: "contentY"
                    duration: 300
                    easing.type: Easing.OutCubic

                    // Animates from where the list is to its very end, measured after the
                    // next frame so that the new bubble has its height.
                    function scrollToEnd() {
                        Qt.callLater(() => {
                            if (!messageList.visible)
                                return;
                            const from = messageList.contentY;
                            // Builds the last bubbles so that the content height is exact.
                            messageList.positionViewAtEnd();
                            const to = Math.max(messageList.originY - messageList.topMargin,
                                                messageList.originY + messageList.contentHeight
                                                - messageList.height + messageList.bottomMargin);
                            messageList.contentY = from;
                            scroller.from = from;
                            scroller.to = to;
                            scroller.restart();
                        });
                    }
                }
            }
        }

        // Input area.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: inputRow.implicitHeight + 20
            color: Theme.surface

            RowLayout {
                id: inputRow
                anchors.top: parent.top
                anchors.bottom: parent.bottom
                anchors.margins: 10
                anchors.horizontalCenter: parent.horizontalCenter
                width: Math.min(parent.width - 20, Theme.contentMaxWidth)
                spacing: 8

                ScrollView {
                    Layout.fillWidth: true
                    Layout.maximumHeight: 140
                    TextArea {
                        id: input
                        objectName: "messageInput"
                        enabled: !chat.isLoading
                        placeholderText: chat.isLoading ? "AI is thinking..." : "Ask me anything..."
                        wrapMode: TextArea.Wrap
                        font: Theme.bodyLarge
                        text: chat.draft
                        onTextChanged: chat.draft = text
                        background: Rectangle {
                            radius: 24
                            color: Theme.inputFill
                            border.width: input.activeFocus ? 2 : 1
                            border.color: input.activeFocus ? Theme.inputFocusedBorder : Theme.inputBorder
                        }
                        leftPadding: 16
                        rightPadding: 16
                        topPadding: 12
                        bottomPadding: 12
                        Keys.onReturnPressed: event => {
                            // Shift+Enter starts a new line; Enter sends.
                            if (event.modifiers & Qt.ShiftModifier) {
                                event.accepted = false;
                                return;
                            }
                            chat.sendMessage();
                        }
                        Keys.onEnterPressed: event => chat.sendMessage()
                        // Tab moves on (to Send) instead of typing a tab character.
                        Keys.onTabPressed: input.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                        Keys.onBacktabPressed: input.nextItemInFocusChain(false).forceActiveFocus(Qt.BacktabFocusReason)
                        Accessible.name: "Message"
                    }
                }

                RoundButton {
                    objectName: "sendButton"
                    enabled: !chat.isLoading
                    Material.background: Theme.primary
                    contentItem: Icon { name: "send"; size: 22; color: Theme.onPrimary }
                    ToolTip.visible: hovered
                    ToolTip.text: "Send"
                    Accessible.name: "Send"
                    onClicked: chat.sendMessage()
                }
            }
        }
    }

    QuickTopicsSheet {
        id: topicsSheet
        width: root.width
        topics: []
        onAboutToShow: topics = chat.topicSuggestions()
        onTopicChosen: topic => {
            close();
            chat.sendTopic(topic);
        }
        onEncouragementChosen: {
            close();
            chat.sendEncouragement();
        }
    }

    ConfirmDialog {
        id: clearDialog
        objectName: "clearChatDialog"
        title: "Clear Chat"
        text: "Are you sure you want to clear the chat history?"
        confirmText: "Clear"
        onConfirmed: chat.clearChat()
    }
}

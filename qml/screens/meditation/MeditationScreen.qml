pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The meditation catalogue by category, the now-playing panel of the current session and
// the way to the history of completed runs. A page pushed over the home screen.
ScreenPage {
    id: root

    objectName: "meditationScreen"
    screenState: meditation
    background: Rectangle { color: Theme.background }

    MeditationScreenState {
        id: meditation
        objectName: "meditationState"
        meditation: MeditationService
        activity: ActivityService
    }

    header: ToolBar {
        Material.background: Theme.appBarBackground
        Material.elevation: 0

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: backButton.visible ? 0 : 16
            spacing: 8

            ToolButton {
                id: backButton
                objectName: "meditationBackButton"
                visible: root.StackView.view !== null
                contentItem: Icon { name: "arrow_back"; color: Theme.appBarForeground }
                Accessible.name: "Back"
                onClicked: root.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                text: "Meditation"
                font: Theme.titleLarge
                color: Theme.appBarForeground
            }
            ToolButton {
                objectName: "historyButton"
                contentItem: Icon { name: "history"; color: Theme.appBarForeground }
                ToolTip.visible: hovered
                ToolTip.text: "Session History"
                Accessible.name: "Session History"
                onClicked: historySheet.open()
            }
        }
    }

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 16
        spacing: 16

        // The current session, while there is one.
        Rectangle {
            objectName: "nowPlayingPanel"
            visible: meditation.hasCurrentSession
            Layout.fillWidth: true
            implicitHeight: panel.implicitHeight + 40
            radius: 16
            gradient: Gradient {
                GradientStop { position: 0.0; color: Theme.primary }
                GradientStop { position: 1.0; color: Theme.faded(Theme.primary, 0.8) }
            }

            ColumnLayout {
                id: panel
                anchors.fill: parent
                anchors.margins: 20
                spacing: 8

                Label {
                    Layout.alignment: Qt.AlignHCenter
                    text: "Now Playing"
                    font: Theme.bodySmall
                    color: Theme.faded(Theme.onPrimary, 0.8)
                }
                Label {
                    objectName: "nowPlayingTitle"
                    Layout.fillWidth: true
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: meditation.currentTitle
                    font: Theme.headlineSmall
                    color: Theme.onPrimary
                }
                Rectangle {
                    objectName: "progressBar"
                    property real value: meditation.progress
                    Layout.fillWidth: true
                    implicitHeight: 4
                    radius: 2
                    color: Theme.faded(Theme.onPrimary, 0.3)
                    Rectangle {
                        width: parent.width * Math.max(0, Math.min(1, parent.value))
                        height: parent.height
                        radius: 2
                        color: Theme.onPrimary
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        objectName: "positionText"
                        text: meditation.positionText
                        color: Theme.onPrimary
                    }
                    Item { Layout.fillWidth: true }
                    Label {
                        objectName: "totalText"
                        text: meditation.totalText
                        color: Theme.onPrimary
                    }
                }
                RowLayout {
                    Layout.fillWidth: true
                    Item { Layout.fillWidth: true }
                    PanelButton {
                        objectName: "rewindButton"
                        iconName: "replay_30"
                        tip: "Back 30 seconds"
                        onClicked: meditation.rewind()
                    }
                    Item { Layout.fillWidth: true }
                    PanelButton {
                        objectName: "playPauseButton"
                        iconName: meditation.isPlaying ? "pause" : "play_arrow"
                        iconSize: 48
                        tip: meditation.isPlaying ? "Pause" : "Play"
                        onClicked: meditation.playOrPause()
                    }
                    Item { Layout.fillWidth: true }
                    PanelButton {
                        objectName: "stopButton"
                        iconName: "stop"
                        tip: "Stop"
                        onClicked: meditation.stop()
                    }
                    Item { Layout.fillWidth: true }
                }
            }
        }

        ListView {
            objectName: "sessionList"
            Layout.fillWidth: true
            Layout.fillHeight: true
            clip: true
            spacing: 8
            model: meditation.sections
            delegate: ColumnLayout {
                id: section
                required property var modelData
                width: ListView.view.width
                spacing: 8

                Label {
                    objectName: "sectionHeading"
                    text: section.modelData.heading
                    font: Theme.headlineSmall
                    color: Theme.textPrimary
                }
                Repeater {
                    model: section.modelData.sessions
                    delegate: SessionCard {
                        id: sessionCard
                        onStartRequested: meditation.start(sessionCard.modelData.index)
                    }
                }
                Item { implicitHeight: 8 }
            }
        }
    }

    component PanelButton: ToolButton {
        id: button
        required property string iconName
        required property string tip
        property real iconSize: 32
        Accessible.name: button.tip
        contentItem: Icon {
            name: button.iconName
            size: button.iconSize
            color: Theme.onPrimary
        }
    }

    component SessionCard: Rectangle {
        id: card
        required property var modelData
        signal startRequested()
        objectName: "sessionCard_" + card.modelData.title
        Layout.fillWidth: true
        implicitHeight: cardRow.implicitHeight + 24
        radius: Theme.cardRadius
        color: Theme.surface

        RowLayout {
            id: cardRow
            anchors.fill: parent
            anchors.margins: 12
            spacing: 12

            Rectangle {
                implicitWidth: 48
                implicitHeight: 48
                radius: 24
                color: Theme.faded(Theme.primary, 0.1)
                Icon {
                    anchors.centerIn: parent
                    name: "self_improvement"
                    color: Theme.primary
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 2
                Label {
                    text: card.modelData.title
                    font: Theme.titleMedium
                    color: Theme.textPrimary
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: card.modelData.description
                    font: Theme.bodyMedium
                    color: Theme.textSecondary
                }
                RowLayout {
                    spacing: 4
                    Icon { name: "timer"; size: 14; color: Theme.textSecondary }
                    Label {
                        objectName: "sessionMinutes"
                        text: card.modelData.minutesText
                        font: Theme.bodySmall
                        color: Theme.textSecondary
                    }
                }
            }
            Button {
                objectName: "startButton_" + card.modelData.title
                text: "Start"
                onClicked: card.startRequested()
            }
        }
    }

    SessionHistorySheet {
        id: historySheet
        meditation: meditation
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// The dashboard, the home screen's first tab: a greeting, the four quick ways into the main
// features, the call, the week's mood, the latest activities and a few wellness tips. It has
// no title bar of its own; the pages it opens are pushed by the home screen.
ScreenPage {
    id: root

    // A quick action, the call card or "View All" of the mood asks for a page: "mood",
    // "meditation", "journal", "rewards" or "call".
    signal pageRequested(string page)

    objectName: "smartHubScreen"
    screenState: hub
    background: Rectangle { color: Theme.background }

    SmartHubScreenState {
        id: hub
        objectName: "hubState"
        mood: MoodService
        activity: ActivityService
        clock: AppClock
    }

    component SectionCard: Rectangle {
        default property alias content: column.data
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 32
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.hairline
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 16
            spacing: 12
        }
    }

    component SectionHeader: RowLayout {
        id: header
        required property string title
        property string actionName
        signal actionClicked()
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: header.title
            font: Theme.titleMedium
            color: Theme.textPrimary
        }
        Button {
            objectName: header.actionName
            visible: header.actionName !== ""
            flat: true
            text: "View All"
            Accessible.name: "View All " + header.title
            onClicked: header.actionClicked()
        }
    }

    component ActionCard: AbstractButton {
        id: action
        required property string label
        required property string iconName
        required property color tint
        required property string page
        objectName: "action_" + action.page
        Layout.fillWidth: true
        implicitHeight: 104
        Accessible.name: action.label
        activeFocusOnTab: true
        onClicked: root.pageRequested(action.page)
        background: Rectangle {
            radius: Theme.cardRadius
            color: Theme.faded(action.tint, action.down ? 0.2 : 0.1)
            border.color: action.visualFocus ? action.tint : Theme.faded(action.tint, 0.3)
            border.width: action.visualFocus ? 2 : 1
        }
        contentItem: ColumnLayout {
            spacing: 8
            Rectangle {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 44
                implicitHeight: 44
                radius: 12
                color: action.tint
                Icon {
                    anchors.centerIn: parent
                    name: action.iconName
                    color: Theme.onPrimary
                }
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: action.label
                font: Theme.titleSmall
                color: Theme.textPrimary
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "dashboardScroller"
        anchors.fill: parent
        contentWidth: scroller.width
        contentHeight: sections.implicitHeight + 32
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        ColumnLayout {
            id: sections
            // On a wide window the column keeps a reading width, centred.
            width: Math.min(scroller.width - 32, Theme.contentMaxWidth)
            x: (scroller.width - sections.width) / 2
            y: 16
            spacing: 20

            // Welcome.
            Rectangle {
                objectName: "welcomeCard"
                Layout.fillWidth: true
                implicitHeight: welcome.implicitHeight + 40
                radius: Theme.cardRadius
                gradient: Gradient {
                    orientation: Gradient.Horizontal
                    GradientStop { position: 0.0; color: Theme.primary }
                    GradientStop { position: 1.0; color: Qt.darker(Theme.primary, 1.25) }
                }
                RowLayout {
                    id: welcome
                    anchors.fill: parent
                    anchors.margins: 20
                    spacing: 16
                    Rectangle {
                        implicitWidth: 56
                        implicitHeight: 56
                        radius: 14
                        color: Theme.faded(Theme.onPrimary, 0.2)
                        Icon {
                            anchors.centerIn: parent
                            name: "self_improvement"
                            size: 32
                            color: Theme.onPrimary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 4
                        Label {
                            objectName: "greetingText"
                            Layout.fillWidth: true
                            text: hub.greeting
                            font.pixelSize: Theme.headlineSmall.pixelSize
                            font.bold: true
                            color: Theme.onPrimary
                            wrapMode: Text.Wrap
                        }
                        Label {
                            Layout.fillWidth: true
                            text: "Your wellness journey starts here"
                            color: Theme.faded(Theme.onPrimary, 0.9)
                            wrapMode: Text.Wrap
                        }
                    }
                }
            }

            GetHelpButton {
                Layout.alignment: Qt.AlignLeft
                highlighted: AiService.lastReplyWasCrisis
            }

            // Quick actions.
            Label {
                text: "Quick Actions"
                font: Theme.titleMedium
                color: Theme.textPrimary
            }
            GridLayout {
                objectName: "quickActions"
                Layout.fillWidth: true
                columns: 2
                rowSpacing: 12
                columnSpacing: 12
                ActionCard { label: "Track Mood"; iconName: "mood"; tint: Theme.warning; page: "mood" }
                ActionCard { label: "Meditate"; iconName: "self_improvement"; tint: Theme.secondary; page: "meditation" }
                ActionCard { label: "Journal"; iconName: "book"; tint: Theme.info; page: "journal" }
                ActionCard { label: "Rewards"; iconName: "star"; tint: Theme.attention; page: "rewards" }
            }

            // The call.
            AbstractButton {
                id: callCard
                objectName: "callVovediButton"
                Layout.fillWidth: true
                implicitHeight: callCard.implicitContentHeight + 40
                activeFocusOnTab: true
                Accessible.name: "Call Vovedi"
                Accessible.description: "Have a voice conversation"
                onClicked: root.pageRequested("call")
                background: Rectangle {
                    radius: Theme.cardRadius
                    border.color: Theme.textPrimary
                    border.width: callCard.visualFocus ? 2 : 0
                    gradient: Gradient {
                        orientation: Gradient.Horizontal
                        GradientStop { position: 0.0; color: Theme.successFill }
                        GradientStop { position: 1.0; color: Qt.darker(Theme.successFill, 1.2) }
                    }
                }
                contentItem: RowLayout {
                    spacing: 16
                    Rectangle {
                        implicitWidth: 52
                        implicitHeight: 52
                        radius: 26
                        color: Theme.faded(Theme.onPrimary, 0.2)
                        Icon {
                            anchors.centerIn: parent
                            name: "call"
                            size: 28
                            color: Theme.onPrimary
                        }
                    }
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: "Call Vovedi"
                            font.pixelSize: Theme.titleLarge.pixelSize
                            font.bold: true
                            color: Theme.onPrimary
                        }
                        Label {
                            text: "Have a voice conversation"
                            color: Theme.faded(Theme.onPrimary, 0.9)
                        }
                    }
                    Icon {
                        name: "arrow_forward"
                        color: Theme.onPrimary
                    }
                }
            }

            // Mood overview.
            SectionCard {
                objectName: "moodOverview"
                SectionHeader {
                    title: "Mood Overview"
                    actionName: "viewAllMoodButton"
                    onActionClicked: root.pageRequested("mood")
                }
                RowLayout {
                    Layout.fillWidth: true
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        Label {
                            text: "Weekly Average"
                            color: Theme.textSecondary
                        }
                        Label {
                            objectName: "weeklyAverageText"
                            text: hub.weeklyAverageText
                            font.pixelSize: Theme.headlineMedium.pixelSize
                            font.bold: true
                            color: Theme.primary
                            Accessible.name: "Weekly Average " + hub.weeklyAverageText + " out of 10"
                        }
                        Label {
                            text: "/ 10"
                            color: Theme.textSecondary
                        }
                    }
                    ColumnLayout {
                        objectName: "recentMoodColumn"
                        visible: hub.recentMoodFaces.length > 0
                        spacing: 4
                        Label {
                            Layout.alignment: Qt.AlignRight
                            text: "Recent"
                            color: Theme.textSecondary
                        }
                        Text {
                            objectName: "recentMoodFaces"
                            Layout.alignment: Qt.AlignRight
                            text: hub.recentMoodFaces.join(" ")
                            font.family: "Noto Color Emoji"
                            font.pixelSize: 28
                        }
                    }
                }
            }

            // Recent activities.
            SectionCard {
                objectName: "recentActivities"
                SectionHeader {
                    title: "Recent Activities"
                    actionName: "viewAllActivitiesButton"
                    onActionClicked: history.open()
                }
                Label {
                    objectName: "noRecentActivitiesText"
                    visible: hub.recentActivities.length === 0
                    text: "No recent activities"
                    color: Theme.subtleText
                }
                // In a positioner: the rows are rebuilt on every recording, often while this
                // tab is hidden, which Qt 6.4's layouts do not survive.
                Column {
                    Layout.fillWidth: true
                    spacing: 16
                    Repeater {
                        objectName: "recentActivityRows"
                        model: hub.recentActivities
                        delegate: ActivityRow {
                            required property var modelData
                            width: parent?.width ?? 0
                            activity: modelData
                        }
                    }
                }
            }

            // Wellness tips.
            SectionCard {
                objectName: "wellnessTips"
                Label {
                    text: "Wellness Tips"
                    font: Theme.titleMedium
                    color: Theme.textPrimary
                }
                Tip { text: "Take 3 deep breaths when feeling overwhelmed" }
                Tip { text: "Practice gratitude by writing 3 things you're thankful for" }
                Tip { text: "Go for a 10-minute walk to clear your mind" }
                Tip { text: "Call a friend or family member for support" }
            }
        }
    }

    component Tip: RowLayout {
        id: tip
        required property string text
        Layout.fillWidth: true
        spacing: 8
        Icon {
            Layout.alignment: Qt.AlignTop
            name: "lightbulb"
            size: 18
            color: Theme.attention
        }
        Label {
            objectName: "tipText"
            Layout.fillWidth: true
            text: tip.text
            color: Theme.textPrimary
            wrapMode: Text.Wrap
        }
    }

    ActivityHistorySheet {
        id: history
        objectName: "activityHistorySheet"
        hub: hub
    }
}

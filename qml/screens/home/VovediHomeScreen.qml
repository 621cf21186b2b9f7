pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// The main screen once unlocked: the title bar with the global actions, the feature tabs kept
// alive side by side, and the bottom navigation between them. It hands the states of its tabs
// and of the screens it pushes to the window's message bar.
ScreenPage {
    id: root

    // Where the title bar's screens are pushed (the application's navigation stack).
    property StackView navigator
    // Where the messages of the tabs and the pushed screens appear.
    property MessageBar messageBar: null
    property int currentIndex: 0

    // Pushes a screen on the navigation stack; its messages go to the window's bar.
    function open(screen: Component) {
        if (root.navigator === null)
            return;
        const page = root.navigator.push(screen);
        if (page instanceof ScreenPage && root.messageBar !== null)
            root.messageBar.follow(page.screenState);
    }

    // The tabs in their fixed order. Each feature adds its tab here in its place.
    readonly property list<QtObject> tabs: [
        HomeTab { title: "Vovedi"; label: "Home"; icon: "home"; screen: hubTab },
        HomeTab { title: "Vovedi - Journal"; label: "Journal"; icon: "book"; screen: journalTab },
        HomeTab { title: "Vovedi - Voice"; label: "Voice"; icon: "mic"; screen: voiceTab },
        HomeTab { title: "Vovedi - Mood"; label: "Mood"; icon: "mood"; screen: moodTab },
        HomeTab { title: "Vovedi - Health"; label: "Health"; icon: "fitness_center"; screen: healthTab },
        HomeTab { title: "Vovedi - AI"; label: "AI"; icon: "psychology"; screen: aiChatTab }
    ]
    readonly property HomeTab currentTab: root.tabs[root.currentIndex]

    objectName: "homeScreen"
    background: Rectangle { color: Theme.background }

    component HomeTab: QtObject {
        required property string title
        required property string label
        required property string icon
        required property Component screen
    }

    Component {
        id: hubTab
        SmartHubScreen {
            onPageRequested: page => root.open(root.pages[page])
        }
    }
    Component { id: journalTab; JournalScreen {} }
    Component { id: voiceTab; VoiceRecordingScreen {} }
    Component { id: meditationScreen; MeditationScreen {} }
    Component { id: moodTab; MoodTrackingScreen {} }
    Component { id: healthTab; HealthFitnessScreen {} }
    Component { id: aiChatTab; AiChatScreen {} }
    Component { id: callScreen; CallScreen {} }
    // The dashboard's quick actions open these as pages of their own.
    Component { id: moodScreen; MoodTrackingScreen {} }
    Component { id: journalScreen; JournalScreen {} }
    readonly property var pages: ({
        mood: moodScreen,
        meditation: meditationScreen,
        journal: journalScreen,
        rewards: rewardsScreen,
        call: callScreen
    })
    Component { id: rewardsScreen; RewardsScreen {} }
    Component {
        id: settingsScreen
        SettingsScreen {
            onPageRequested: page => root.open(page)
        }
    }

    // Once the first frame of this home screen is drawn, every recorded activity re-checks the
    // achievements (the reward service installs its own callback on the feed).
    Connections {
        id: rewardLink
        target: root.Window.window
        function onFrameSwapped() {
            rewardLink.enabled = false;
            RewardService.setActivityService(ActivityService);
        }
    }

    // A click on the daily reminder shows the mood tab.
    Connections {
        target: ReminderService
        function onOpenRequested() {
            root.currentIndex = 3;
            const window = root.Window.window;
            if (window !== null) {
                window.raise();
                window.requestActivate();
            }
        }
    }

    header: ToolBar {
        background: Rectangle { color: Theme.background }

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 16
            spacing: 8

            Icon {
                name: "psychology"
                size: 26
                color: Theme.primary
            }
            Label {
                objectName: "homeTitle"
                Layout.fillWidth: true
                text: root.currentTab.title
                elide: Text.ElideRight
                color: Theme.textPrimary
                font.pixelSize: Math.round(20 * Theme.textScale)
                font.bold: true
            }
            TitleAction {
                objectName: "callButton"
                iconName: "call"
                tip: "Call Vovedi"
                onClicked: root.open(callScreen)
            }
            TitleAction {
                objectName: "rewardsButton"
                iconName: "star"
                tip: "Rewards"
                onClicked: root.open(rewardsScreen)
            }
            TitleAction {
                objectName: "settingsButton"
                iconName: "settings"
                tip: "Settings"
                onClicked: root.open(settingsScreen)
            }
            TitleAction {
                objectName: "logoutButton"
                iconName: "logout"
                tip: "Logout"
                onClicked: logoutDialog.open()
            }
        }
    }

    component TitleAction: ToolButton {
        id: action
        required property string iconName
        required property string tip
        ToolTip.visible: hovered
        ToolTip.text: action.tip
        Accessible.name: action.tip
        contentItem: Icon {
            name: action.iconName
            size: 22
            color: Theme.textPrimary
        }
    }

    // Every tab is built with the home screen and stays alive; only the selected one shows.
    StackLayout {
        objectName: "tabStack"
        anchors.fill: parent
        currentIndex: root.currentIndex

        Repeater {
            model: root.tabs
            delegate: ScreenHost {
                id: tabLoader
                required property HomeTab modelData
                sourceComponent: tabLoader.modelData.screen
                onLoaded: {
                    const page = tabLoader.item;
                    if (page instanceof ScreenPage && root.messageBar !== null)
                        root.messageBar.follow(page.screenState);
                }
            }
        }
    }

    footer: Rectangle {
        // Taller when the desktop's text is large, so the labels are never cut.
        implicitHeight: Math.max(64, navRow.implicitHeight)
        color: Theme.background

        // The soft shadow above the bar.
        Rectangle {
            anchors.bottom: parent.top
            width: parent.width
            height: 6
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: Theme.navigationShadow }
            }
        }

        RowLayout {
            id: navRow
            // On a wide window the items stay together in the middle.
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(parent.width, Theme.contentMaxWidth)
            height: parent.height
            spacing: 0

            Repeater {
                model: root.tabs
                delegate: ItemDelegate {
                    id: navItem
                    required property HomeTab modelData
                    required property int index
                    readonly property bool selected: navItem.index === root.currentIndex
                    readonly property color tint: navItem.selected ? Theme.navigationSelected : Theme.navigationUnselected

                    objectName: "navItem_" + navItem.modelData.label
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Accessible.name: navItem.modelData.label
                    onClicked: root.currentIndex = navItem.index

                    contentItem: ColumnLayout {
                        spacing: 2
                        Icon {
                            Layout.alignment: Qt.AlignHCenter
                            name: navItem.modelData.icon
                            size: 24
                            color: navItem.tint
                        }
                        Label {
                            Layout.alignment: Qt.AlignHCenter
                            text: navItem.modelData.label
                            font.pixelSize: Math.round(12 * Theme.textScale)
                            font.weight: navItem.selected ? Font.DemiBold : Font.Normal
                            color: navItem.tint
                        }
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: logoutDialog
        objectName: "logoutDialog"
        title: "Logout"
        text: "Are you sure you want to logout?"
        confirmText: "Logout"
        onConfirmed: AuthService.logout()
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// Points, coins and the streak, the achievements earned and still open, the coin shop and the
// activity statistics, in three tabs. A page pushed over the home screen.
ScreenPage {
    id: root

    objectName: "rewardsScreen"
    screenState: board
    background: Rectangle { color: Theme.background }

    RewardsScreenState {
        id: board
        objectName: "rewardsState"
        rewards: RewardService
    }

    header: ToolBar {
        Material.background: Theme.appBarBackground
        Material.elevation: 0

        ColumnLayout {
            anchors.left: parent.left
            anchors.right: parent.right
            spacing: 0

            RowLayout {
                Layout.fillWidth: true
                Layout.leftMargin: backButton.visible ? 0 : 16
                spacing: 8
                ToolButton {
                    id: backButton
                    objectName: "rewardsBackButton"
                    visible: root.StackView.view !== null
                    contentItem: Icon { name: "arrow_back"; color: Theme.appBarForeground }
                    Accessible.name: "Back"
                    onClicked: root.StackView.view.pop()
                }
                Label {
                    objectName: "rewardsTitle"
                    Layout.fillWidth: true
                    text: "Rewards & Achievements"
                    font: Theme.titleLarge
                    color: Theme.appBarForeground
                    elide: Text.ElideRight
                }
            }
            TabBar {
                id: tabs
                objectName: "rewardsTabs"
                Layout.fillWidth: true
                Material.background: Theme.appBarBackground
                Material.accent: Theme.primary
                Repeater {
                    model: ["Achievements", "Shop", "Stats"]
                    delegate: TabButton {
                        required property string modelData
                        objectName: "tab_" + modelData
                        text: modelData
                        width: implicitWidth
                    }
                }
            }
        }
    }

    // A card of the screen's lists.
    component Card: Rectangle {
        default property alias content: column.data
        property alias spacing: column.spacing
        Layout.fillWidth: true
        implicitHeight: column.implicitHeight + 32
        radius: Theme.cardRadius
        color: Theme.surface
        border.color: Theme.hairline
        ColumnLayout {
            id: column
            anchors.fill: parent
            anchors.margins: 16
            spacing: 8
        }
    }

    component Heading: Label {
        Layout.fillWidth: true
        Layout.topMargin: 8
        font: Theme.titleMedium
        color: Theme.textPrimary
    }

    // Holds a Repeater whose model is rebuilt on every change. The list sits in a positioner,
    // not straight in a layout: Qt 6.4's layouts can keep a deleted delegate when the model
    // changes while the page is hidden, and crash on it when the page is shown again.
    component ListColumn: Column {
        Layout.fillWidth: true
        spacing: 12
    }

    component StatRow: RowLayout {
        id: statRow
        required property string label
        required property int value
        objectName: "stat_" + statRow.label
        readonly property string valueText: String(statRow.value)
        Layout.fillWidth: true
        Label {
            Layout.fillWidth: true
            text: statRow.label
            color: Theme.textPrimary
        }
        Label {
            text: statRow.valueText
            font.bold: true
            color: Theme.textPrimary
        }
    }

    // A bar filled to `value` (0 to 1) on a light grey track.
    component ProgressTrack: Rectangle {
        id: track
        property real value
        Layout.fillWidth: true
        implicitHeight: 6
        radius: 3
        color: Theme.faded(Theme.neutral, 0.3)
        Rectangle {
            objectName: "progressFill"
            width: track.width * track.value
            height: track.height
            radius: track.radius
            color: Theme.primary
        }
    }

    // One achievement as a row: icon, title, description, progress, points or a check.
    component RewardCard: Card {
        id: rewardCard
        required property var modelData
        objectName: "rewardCard_" + rewardCard.modelData.id
        readonly property string progressText: rewardCard.modelData.progressText
        readonly property real progressValue: rewardCard.modelData.progressValue
        readonly property bool unlocked: rewardCard.modelData.isUnlocked

        RowLayout {
            Layout.fillWidth: true
            spacing: 16
            Text {
                text: rewardCard.modelData.icon
                font.family: "Noto Color Emoji"
                font.pixelSize: 32
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 4
                Label {
                    Layout.fillWidth: true
                    text: rewardCard.modelData.title
                    font: Theme.titleSmall
                    color: Theme.textPrimary
                    wrapMode: Text.Wrap
                }
                Label {
                    Layout.fillWidth: true
                    text: rewardCard.modelData.description
                    font: Theme.bodySmall
                    color: Theme.textSecondary
                    wrapMode: Text.Wrap
                }
                ProgressTrack {
                    Layout.topMargin: 4
                    value: rewardCard.progressValue
                }
                Label {
                    objectName: "progressText"
                    text: rewardCard.progressText
                    font: Theme.bodySmall
                    color: Theme.textSecondary
                }
            }
            Label {
                objectName: "pointsText"
                visible: !rewardCard.unlocked
                text: "+" + rewardCard.modelData.points + " pts"
                font: Theme.titleSmall
                color: Theme.primary
            }
            Icon {
                objectName: "unlockedCheck"
                visible: rewardCard.unlocked
                name: "check_circle"
                color: Theme.success
                Accessible.ignored: false
                Accessible.name: "Unlocked"
            }
        }
    }

    StackLayout {
        anchors.fill: parent
        currentIndex: tabs.currentIndex

        // Achievements.
        Flickable {
            objectName: "achievementsPage"
            clip: true
            contentHeight: achievements.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: achievements
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                Card {
                    objectName: "summaryCard"
                    RowLayout {
                        Layout.fillWidth: true
                        ColumnLayout {
                            Layout.fillWidth: true
                            Label {
                                objectName: "totalPointsText"
                                Layout.alignment: Qt.AlignHCenter
                                text: board.totalPoints
                                font.pixelSize: 32
                                font.bold: true
                                color: Theme.primary
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: "Total Points"
                                color: Theme.textSecondary
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            Label {
                                objectName: "coinsText"
                                Layout.alignment: Qt.AlignHCenter
                                text: "🪙 " + board.coins
                                font.pixelSize: 32
                                font.bold: true
                                color: Theme.attention
                            }
                            Label {
                                Layout.alignment: Qt.AlignHCenter
                                text: "Coins"
                                color: Theme.textSecondary
                            }
                        }
                    }
                    Label {
                        objectName: "streakText"
                        Layout.alignment: Qt.AlignHCenter
                        text: board.currentStreak + " day streak"
                        font: Theme.titleMedium
                        color: Theme.textPrimary
                    }
                }

                Heading { text: "Unlocked Achievements" }
                ListColumn {
                    Repeater {
                        objectName: "unlockedCards"
                        model: board.unlockedRewards
                        delegate: RewardCard { width: parent?.width ?? 0 }
                    }
                }
                Heading { text: "Available Achievements" }
                ListColumn {
                    Repeater {
                        objectName: "lockedCards"
                        model: board.lockedRewards
                        delegate: RewardCard { width: parent?.width ?? 0 }
                    }
                }
            }
        }

        // Shop.
        Flickable {
            objectName: "shopPage"
            clip: true
            contentHeight: shop.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: shop
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                Card {
                    Label {
                        objectName: "shopCoinsText"
                        Layout.alignment: Qt.AlignHCenter
                        text: "🪙 " + board.coins
                        font.pixelSize: 32
                        font.bold: true
                        color: Theme.attention
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Available Coins"
                        color: Theme.textPrimary
                    }
                    Label {
                        Layout.alignment: Qt.AlignHCenter
                        text: "Spend coins to unlock rewards"
                        font: Theme.bodySmall
                        color: Theme.subtleText
                    }
                }
                Heading { text: "Available Items" }
                ListColumn {
                    Repeater {
                        model: board.shopItems
                        delegate: Card {
                            id: itemCard
                            required property var modelData
                            required property int index
                            objectName: "shopItem_" + itemCard.index
                            width: parent?.width ?? 0
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 12
                                ColumnLayout {
                                    Layout.fillWidth: true
                                    Label {
                                        Layout.fillWidth: true
                                        text: itemCard.modelData.name
                                        font: Theme.titleSmall
                                        color: Theme.textPrimary
                                        wrapMode: Text.Wrap
                                    }
                                    Label {
                                        Layout.fillWidth: true
                                        text: itemCard.modelData.description
                                        font: Theme.bodySmall
                                        color: Theme.textSecondary
                                        wrapMode: Text.Wrap
                                    }
                                }
                                ColumnLayout {
                                    Label {
                                        Layout.alignment: Qt.AlignRight
                                        text: "🪙 " + itemCard.modelData.price
                                        font.bold: true
                                        color: Theme.attention
                                    }
                                    Button {
                                        objectName: "buyButton"
                                        highlighted: true
                                        enabled: !itemCard.modelData.owned
                                        text: itemCard.modelData.owned ? "Owned" : "Buy"
                                        Accessible.name: text + " " + itemCard.modelData.name
                                        onClicked: board.buy(itemCard.modelData.name)
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }

        // Stats.
        Flickable {
            objectName: "statsPage"
            clip: true
            contentHeight: stats.implicitHeight + 32
            ScrollBar.vertical: ScrollBar {}
            ColumnLayout {
                id: stats
                x: 16
                y: 16
                width: parent.width - 32
                spacing: 12

                Card {
                    Heading { text: "Activity Statistics"; Layout.topMargin: 0 }
                    StatRow { label: "Meditations"; value: board.meditations }
                    StatRow { label: "Journal Entries"; value: board.journalEntries }
                    StatRow { label: "Mood Entries"; value: board.moodEntries }
                    StatRow { label: "Current Streak"; value: board.currentStreak }
                }
                Card {
                    Heading { text: "Progress to Next Achievements"; Layout.topMargin: 0 }
                    ListColumn {
                        Repeater {
                            objectName: "nextAchievements"
                            model: board.nextAchievements
                            delegate: ColumnLayout {
                                id: nextBlock
                                required property var modelData
                                objectName: "next_" + nextBlock.modelData.id
                                width: parent?.width ?? 0
                                spacing: 4
                                RowLayout {
                                    Layout.fillWidth: true
                                    Label {
                                        Layout.fillWidth: true
                                        text: nextBlock.modelData.title
                                        color: Theme.textPrimary
                                        elide: Text.ElideRight
                                    }
                                    Label {
                                        text: nextBlock.modelData.progressText
                                        color: Theme.textSecondary
                                    }
                                }
                                ProgressTrack { value: nextBlock.modelData.progressValue }
                            }
                        }
                    }
                }
            }
        }
    }
}

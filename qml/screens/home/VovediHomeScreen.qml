import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Vovedi

// The main screen once unlocked: the title bar with the global actions, the feature tabs kept
// alive side by side, and the bottom navigation between them.
Page {
    id: root

    // Where the title bar's screens are pushed (the application's navigation stack).
    property StackView navigator
    property int currentIndex: 0

    // The tabs in their fixed order. Each feature adds its tab here in its place.
    readonly property list<QtObject> tabs: [
        HomeTab { title: "Vovedi - Journal"; label: "Journal"; icon: "book"; screen: journalTab },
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

    Component { id: journalTab; JournalScreen {} }
    Component { id: aiChatTab; AiChatScreen {} }
    Component { id: callScreen; CallScreen {} }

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
                font.pixelSize: 20
                font.bold: true
            }
            TitleAction {
                objectName: "callButton"
                iconName: "call"
                tip: "Call Vovedi"
                onClicked: if (root.navigator) root.navigator.push(callScreen)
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
            delegate: Loader {
                required property HomeTab modelData
                sourceComponent: modelData.screen
            }
        }
    }

    footer: Rectangle {
        implicitHeight: 64
        color: Theme.background

        // The soft shadow above the bar.
        Rectangle {
            anchors.bottom: parent.top
            width: parent.width
            height: 6
            gradient: Gradient {
                GradientStop { position: 0.0; color: "transparent" }
                GradientStop { position: 1.0; color: Qt.rgba(0, 0, 0, Theme.dark ? 0.35 : 0.08) }
            }
        }

        RowLayout {
            anchors.fill: parent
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
                            font.pixelSize: 12
                            font.weight: navItem.selected ? Font.DemiBold : Font.Normal
                            color: navItem.tint
                        }
                    }
                }
            }
        }
    }

    Dialog {
        id: logoutDialog
        objectName: "logoutDialog"
        anchors.centerIn: parent
        modal: true
        title: "Logout"

        Label {
            text: "Are you sure you want to logout?"
            wrapMode: Text.Wrap
        }

        footer: DialogButtonBox {
            Button {
                objectName: "logoutCancel"
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: "logoutConfirm"
                text: "Logout"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }

        onAccepted: AuthService.logout()
    }
}

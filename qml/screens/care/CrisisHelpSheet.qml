pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// The calm sheet behind "Get help now": the user's own crisis line first, the lines the
// companion names, a word on the local emergency number, a 5-4-3-2-1 grounding exercise and
// the user's safety plan, which opens for editing inside the sheet.
Drawer {
    id: root
    // The keyboard moves into the sheet while it is open, so Escape closes it.
    focus: true

    readonly property var plan: SafetyPlanService

    objectName: "crisisHelpSheet"
    edge: Qt.BottomEdge
    modal: true
    width: parent ? parent.Window.width : 400
    height: parent ? parent.Window.height * 0.92 : 600
    background: Rectangle {
        color: Theme.background
        radius: 16
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 16; color: parent.color }
    }

    onClosed: sheetStack.pop(null)

    SafetyPlanScreenState {
        id: planView
        service: SafetyPlanService
    }

    StackView {
        id: sheetStack
        objectName: "crisisHelpStack"
        anchors.fill: parent
        Accessible.role: Accessible.Dialog
        Accessible.name: "Get help now"
        initialItem: helpPage
    }

    MessageBar {
        id: sheetBar
    }

    Component {
        id: planEditor
        SafetyPlanScreen {}
    }

    Component {
        id: helpPage

        Flickable {
            objectName: "crisisHelpContent"
            contentHeight: column.implicitHeight + 48
            clip: true
            ScrollIndicator.vertical: ScrollIndicator {}

            ColumnLayout {
                id: column
                width: Math.min(parent.width - 48, Theme.contentMaxWidth)
                x: (parent.width - width) / 2
                y: 24
                spacing: 16

                RowLayout {
                    Layout.fillWidth: true
                    Label {
                        Layout.fillWidth: true
                        text: "You're not alone"
                        font: Theme.headlineSmall
                        color: Theme.textPrimary
                        wrapMode: Text.Wrap
                        Accessible.role: Accessible.Heading
                    }
                    ToolButton {
                        objectName: "closeHelpButton"
                        contentItem: Icon { name: "close"; color: Theme.textPrimary }
                        ToolTip.text: "Close"
                        ToolTip.visible: hovered
                        Accessible.name: "Close"
                        onClicked: root.close()
                    }
                }
                Label {
                    Layout.fillWidth: true
                    wrapMode: Text.Wrap
                    text: "Take a slow breath. Reaching out is a brave step, and help is there right now."
                    font: Theme.bodyLarge
                    color: Theme.textSecondary
                }

                HelpCard {
                    objectName: "ownCrisisLine"
                    visible: root.plan.crisisLinePhone !== "" || root.plan.crisisLineName !== ""
                    title: root.plan.crisisLineName !== "" ? root.plan.crisisLineName : "My crisis line"
                    detail: root.plan.crisisLinePhone !== "" ? "Call " + root.plan.crisisLinePhone : ""
                    emphasised: true
                }
                HelpCard {
                    objectName: "lifeline988"
                    title: "988 Suicide & Crisis Lifeline"
                    detail: "Call or text 988, any time, day or night"
                }
                HelpCard {
                    objectName: "crisisTextLine"
                    title: "Crisis Text Line"
                    detail: "Text HOME to 741741"
                }
                HelpCard {
                    objectName: "emergencyNote"
                    title: "In danger right now?"
                    detail: root.plan.emergencyNumber !== ""
                        ? "Call your local emergency number: " + root.plan.emergencyNumber
                        : "Call your local emergency number (such as 911, 112 or 999)"
                }

                Label {
                    Layout.topMargin: 8
                    text: "Ground yourself: 5-4-3-2-1"
                    font: Theme.titleMedium
                    color: Theme.textPrimary
                    Accessible.role: Accessible.Heading
                }
                Repeater {
                    model: ["Name 5 things you can see", "Notice 4 things you can touch",
                        "Listen for 3 things you can hear", "Find 2 things you can smell",
                        "Notice 1 thing you can taste"]
                    delegate: Label {
                        required property string modelData
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: modelData
                        font: Theme.bodyLarge
                        color: Theme.textPrimary
                    }
                }

                Label {
                    Layout.topMargin: 8
                    text: "My safety plan"
                    font: Theme.titleMedium
                    color: Theme.textPrimary
                    Accessible.role: Accessible.Heading
                }
                Label {
                    objectName: "emptyPlanNote"
                    Layout.fillWidth: true
                    visible: root.plan.isEmpty
                    wrapMode: Text.Wrap
                    text: "You haven't written a safety plan yet. It helps to write it on a calmer day."
                    font: Theme.bodyMedium
                    color: Theme.textSecondary
                }
                Repeater {
                    model: planView.sections
                    delegate: ColumnLayout {
                        id: part
                        required property var modelData
                        readonly property var lines: root.plan.lines.filter(
                            line => line.section === part.modelData.section)
                        Layout.fillWidth: true
                        visible: part.lines.length > 0
                        spacing: 2
                        Label {
                            text: part.modelData.title
                            font: Theme.titleSmall
                            color: Theme.textPrimary
                        }
                        Repeater {
                            model: part.lines
                            delegate: Label {
                                required property var modelData
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: "• " + modelData.text
                                      + (modelData.phone !== "" ? " – " + modelData.phone : "")
                                font: Theme.bodyMedium
                                color: Theme.textPrimary
                            }
                        }
                    }
                }
                Button {
                    objectName: "editSafetyPlanButton"
                    Layout.alignment: Qt.AlignLeft
                    text: root.plan.isEmpty ? "Write my safety plan" : "Edit my safety plan"
                    Accessible.name: text
                    onClicked: {
                        const page = sheetStack.push(planEditor);
                        sheetBar.follow(page.screenState);
                    }
                }
            }
        }
    }

    // One line of help: a title and what to do.
    component HelpCard: Rectangle {
        id: card
        property string title
        property string detail
        property bool emphasised: false
        Layout.fillWidth: true
        implicitHeight: cardColumn.implicitHeight + 24
        radius: Theme.cardRadius
        color: Theme.surface
        border.width: card.emphasised ? 2 : 1
        border.color: card.emphasised ? Theme.error : Theme.hairline
        Accessible.role: Accessible.StaticText
        Accessible.name: card.title + ". " + card.detail

        ColumnLayout {
            id: cardColumn
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            anchors.margins: 16
            spacing: 2
            Label {
                objectName: "helpCardTitle"
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: card.title
                font: Theme.titleMedium
                color: Theme.textPrimary
            }
            Label {
                objectName: "helpCardDetail"
                Layout.fillWidth: true
                visible: card.detail !== ""
                wrapMode: Text.Wrap
                text: card.detail
                font: Theme.bodyLarge
                color: Theme.textPrimary
                textFormat: Text.PlainText
            }
        }
    }
}

pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// Writing the safety plan: the user's own crisis line and emergency number, then the plan's
// steps, each a list of lines to add, change in place or remove. Opened from the help sheet,
// and a page of its own wherever it is pushed.
ScreenPage {
    id: root

    objectName: "safetyPlanScreen"
    screenState: planState
    background: Rectangle { color: Theme.background }

    // The line whose removal waits for an answer.
    property int pendingRemoval: -1

    SafetyPlanScreenState {
        id: planState
        objectName: "safetyPlanScreenState"
        service: SafetyPlanService
    }

    header: ToolBar {
        Material.background: Theme.appBarBackground
        Material.elevation: 0
        RowLayout {
            anchors.fill: parent
            ToolButton {
                id: backButton
                objectName: "safetyPlanBackButton"
                visible: root.StackView.view !== null
                contentItem: Icon { name: "arrow_back"; color: Theme.appBarForeground }
                ToolTip.text: "Back"
                ToolTip.visible: hovered
                Accessible.name: "Back"
                onClicked: root.StackView.view.pop()
            }
            Label {
                Layout.fillWidth: true
                Layout.leftMargin: backButton.visible ? 0 : 16
                text: "My safety plan"
                font: Theme.titleLarge
                color: Theme.appBarForeground
                elide: Text.ElideRight
            }
        }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: column.implicitHeight + 48
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        ColumnLayout {
            id: column
            width: Math.min(parent.width - 48, Theme.contentMaxWidth)
            x: (parent.width - width) / 2
            y: 24
            spacing: 20

            Label {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: "A plan written on a calmer day, to follow step by step when things get hard. It stays on this computer."
                font: Theme.bodyLarge
                color: Theme.textSecondary
            }

            // The user's own crisis line and emergency number, shown first in the help sheet.
            SectionTitle { text: "My crisis line" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    id: crisisName
                    objectName: "crisisLineName"
                    Layout.fillWidth: true
                    placeholderText: "Name of the line"
                    Accessible.name: "Name of my crisis line"
                    text: SafetyPlanService.crisisLineName
                }
                TextField {
                    id: crisisPhone
                    objectName: "crisisLinePhone"
                    Layout.preferredWidth: 180
                    placeholderText: "Phone number"
                    Accessible.name: "Phone number of my crisis line"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    text: SafetyPlanService.crisisLinePhone
                }
                Button {
                    objectName: "saveCrisisLineButton"
                    text: "Save"
                    Accessible.name: "Save my crisis line"
                    onClicked: planState.saveCrisisLine(crisisName.text, crisisPhone.text)
                }
            }
            SectionTitle { text: "Emergency number" }
            RowLayout {
                Layout.fillWidth: true
                spacing: 8
                TextField {
                    id: emergencyPhone
                    objectName: "emergencyNumber"
                    Layout.fillWidth: true
                    placeholderText: "Local emergency number, such as 911, 112 or 999"
                    Accessible.name: "Local emergency number"
                    inputMethodHints: Qt.ImhDialableCharactersOnly
                    text: SafetyPlanService.emergencyNumber
                }
                Button {
                    objectName: "saveEmergencyNumberButton"
                    text: "Save"
                    Accessible.name: "Save the emergency number"
                    onClicked: planState.saveEmergencyNumber(emergencyPhone.text)
                }
            }

            Repeater {
                model: planState.sections
                delegate: ColumnLayout {
                    id: part
                    required property var modelData
                    readonly property var lines: SafetyPlanService.lines.filter(
                        line => line.section === part.modelData.section)
                    objectName: "planPart_" + part.modelData.section
                    Layout.fillWidth: true
                    spacing: 6

                    SectionTitle { text: part.modelData.title }
                    Label {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: part.modelData.hint
                        font: Theme.bodyMedium
                        color: Theme.textSecondary
                    }

                    Repeater {
                        model: part.lines
                        delegate: RowLayout {
                            id: line
                            required property var modelData
                            Layout.fillWidth: true
                            spacing: 8
                            TextField {
                                id: lineText
                                objectName: "planLineText"
                                Layout.fillWidth: true
                                text: line.modelData.text
                                Accessible.name: part.modelData.title
                                onEditingFinished: if (text !== line.modelData.text)
                                    planState.updateItem(line.modelData.index, text, linePhone.text)
                            }
                            TextField {
                                id: linePhone
                                objectName: "planLinePhone"
                                visible: part.modelData.hasPhone
                                Layout.preferredWidth: 160
                                placeholderText: "Phone number"
                                text: line.modelData.phone
                                Accessible.name: "Phone number"
                                inputMethodHints: Qt.ImhDialableCharactersOnly
                                onEditingFinished: if (text !== line.modelData.phone)
                                    planState.updateItem(line.modelData.index, lineText.text, text)
                            }
                            ToolButton {
                                objectName: "removePlanLineButton"
                                contentItem: Icon { name: "delete"; color: Theme.textSecondary }
                                ToolTip.text: "Remove"
                                ToolTip.visible: hovered
                                Accessible.name: "Remove " + line.modelData.text
                                onClicked: {
                                    root.pendingRemoval = line.modelData.index;
                                    removeDialog.open();
                                }
                            }
                        }
                    }

                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 8
                        TextField {
                            id: newText
                            objectName: "newPlanLineText"
                            Layout.fillWidth: true
                            placeholderText: "Add to " + part.modelData.title.toLowerCase()
                            Accessible.name: "New line for " + part.modelData.title
                            onAccepted: addButton.clicked()
                        }
                        TextField {
                            id: newPhone
                            objectName: "newPlanLinePhone"
                            visible: part.modelData.hasPhone
                            Layout.preferredWidth: 160
                            placeholderText: "Phone number"
                            Accessible.name: "Phone number for the new line"
                            inputMethodHints: Qt.ImhDialableCharactersOnly
                            onAccepted: addButton.clicked()
                        }
                        Button {
                            id: addButton
                            objectName: "addPlanLineButton"
                            text: "Add"
                            Accessible.name: "Add to " + part.modelData.title
                            onClicked: planState.addItem(part.modelData.section, newText.text, newPhone.text)
                        }
                    }
                    Connections {
                        target: planState
                        function onItemAdded(section) {
                            if (section !== part.modelData.section)
                                return;
                            newText.text = "";
                            newPhone.text = "";
                        }
                    }
                }
            }
        }
    }

    ConfirmDialog {
        id: removeDialog
        objectName: "removePlanLineDialog"
        title: "Remove this line?"
        text: "It will be taken out of your safety plan."
        confirmText: "Remove"
        destructive: true
        onConfirmed: planState.removeItem(root.pendingRemoval)
    }

    component SectionTitle: Label {
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        font: Theme.titleMedium
        color: Theme.textPrimary
        Accessible.role: Accessible.Heading
    }
}

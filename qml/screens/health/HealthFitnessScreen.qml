pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Controls.Material
import QtQuick.Layouts
import Vovedi

// Workouts, meals and nights of sleep: one tab each with its headline figure and its entries,
// a "+" that adds any of the three, and a question before each delete. A tab of the home screen.
ScreenPage {
    id: root

    objectName: "healthFitnessScreen"
    screenState: health
    background: Rectangle { color: Theme.background }

    // Shown again (its tab chosen): the figures catch up with the time that passed.
    onVisibleChanged: if (root.visible) health.refresh()

    HealthFitnessScreenState {
        id: health
        objectName: "healthState"
        health: HealthService
        clock: AppClock
        activity: ActivityService
    }

    header: ToolBar {
        Material.background: Theme.appBarBackground
        Material.elevation: 0

        ColumnLayout {
            width: parent.width
            spacing: 0

            Label {
                objectName: "healthTitle"
                Layout.leftMargin: 16
                Layout.topMargin: 12
                Layout.bottomMargin: 4
                text: "Health & Fitness"
                font: Theme.titleLarge
                color: Theme.appBarForeground
            }
            TabBar {
                id: tabBar
                objectName: "healthTabs"
                Layout.fillWidth: true
                // The first tab is selected whenever the screen is made.
                currentIndex: 0
                Material.background: Theme.appBarBackground
                Material.accent: Theme.primary

                HealthTab { objectName: "workoutsTab"; label: "Workouts"; iconName: "fitness_center" }
                HealthTab { objectName: "nutritionTab"; label: "Nutrition"; iconName: "restaurant" }
                HealthTab { objectName: "sleepTab"; label: "Sleep"; iconName: "bedtime" }
            }
        }
    }

    component HealthTab: TabButton {
        id: tab
        required property string label
        required property string iconName
        text: tab.label
        Accessible.name: tab.label
        contentItem: ColumnLayout {
            spacing: 2
            Icon {
                Layout.alignment: Qt.AlignHCenter
                name: tab.iconName
                size: 22
                color: tab.checked ? Theme.primary : Theme.textSecondary
            }
            Label {
                Layout.alignment: Qt.AlignHCenter
                text: tab.label
                font: Theme.bodyMedium
                color: tab.checked ? Theme.primary : Theme.textSecondary
            }
        }
    }

    StackLayout {
        objectName: "healthPages"
        anchors.fill: parent
        currentIndex: tabBar.currentIndex

        HealthPage {
            objectName: "workoutsPage"
            label: "This Week"
            figure: health.workoutFigure
            iconName: "fitness_center"
            accent: Theme.primary
            entries: health.workouts
            emptyText: "No workouts recorded yet.\nTap + to add your first workout!"
            onDeleteRequested: (entryId, name) => deleteWorkoutDialog.ask(entryId, name)
        }
        HealthPage {
            objectName: "nutritionPage"
            label: "Today's Calories"
            figure: health.caloriesFigure
            iconName: "restaurant"
            accent: Theme.nutritionAccent
            entries: health.nutrition
            emptyText: "No nutrition entries yet.\nTap + to add your first meal!"
            onDeleteRequested: (entryId, name) => deleteNutritionDialog.ask(entryId, name)
        }
        HealthPage {
            objectName: "sleepPage"
            label: "Last Night"
            figure: health.sleepFigure
            iconName: "bedtime"
            accent: Theme.sleepAccent
            entries: health.sleep
            emptyText: "No sleep entries yet.\nTap + to add your first sleep record!"
            onDeleteRequested: (entryId, name) => deleteSleepDialog.ask(entryId, name)
        }
    }

    // One tab's page: the summary card above the entries, or the empty text when there are none.
    component HealthPage: ColumnLayout {
        id: page

        signal deleteRequested(string entryId, string name)

        required property string label
        required property string figure
        required property string iconName
        required property color accent
        required property QtObject entries
        required property string emptyText

        spacing: 0

        Rectangle {
            objectName: "summaryCard"
            Layout.fillWidth: true
            Layout.margins: 16
            implicitHeight: summaryRow.implicitHeight + 40
            radius: Theme.cardRadius
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0.0; color: page.accent }
                GradientStop { position: 1.0; color: Theme.faded(page.accent, 0.7) }
            }

            RowLayout {
                id: summaryRow
                anchors.fill: parent
                anchors.margins: 20
                spacing: 12

                ColumnLayout {
                    Layout.fillWidth: true
                    spacing: 4
                    Label {
                        objectName: "summaryLabel"
                        text: page.label
                        font: Theme.bodyMedium
                        color: Theme.faded(Theme.onPrimary, 0.85)
                    }
                    Label {
                        objectName: "summaryFigure"
                        text: page.figure
                        font.pixelSize: Theme.headlineMedium.pixelSize
                        font.bold: true
                        color: Theme.onPrimary
                    }
                }
                Icon {
                    objectName: "summaryIcon"
                    name: page.iconName
                    size: 48
                    color: Theme.faded(Theme.onPrimary, 0.85)
                }
            }
        }

        Item {
            Layout.fillWidth: true
            Layout.fillHeight: true

            Label {
                objectName: "emptyText"
                anchors.centerIn: parent
                width: parent.width - 48
                visible: entryList.count === 0
                text: page.emptyText
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.Wrap
                font: Theme.bodyLarge
                color: Theme.subtleText
            }

            ListView {
                id: entryList
                objectName: "entryList"
                anchors.fill: parent
                visible: entryList.count > 0
                clip: true
                bottomMargin: 88 // room for the "+" button
                spacing: 8
                model: page.entries
                ScrollBar.vertical: ScrollBar {}

                delegate: Rectangle {
                    id: card

                    required property string entryId
                    required property string title
                    required property string subtitle
                    required property string date
                    required property string name

                    objectName: "entryCard"
                    x: 16
                    width: ListView.view.width - 32
                    implicitHeight: cardRow.implicitHeight + 24
                    radius: Theme.cardRadius
                    color: Theme.surface
                    border.width: 1
                    border.color: Theme.divider

                    RowLayout {
                        id: cardRow
                        anchors.fill: parent
                        anchors.leftMargin: 16
                        anchors.rightMargin: 4
                        spacing: 12

                        Rectangle {
                            implicitWidth: 40
                            implicitHeight: 40
                            radius: 20
                            color: page.accent
                            Icon {
                                anchors.centerIn: parent
                                name: page.iconName
                                size: 22
                                color: Theme.onPrimary
                            }
                        }
                        ColumnLayout {
                            Layout.fillWidth: true
                            spacing: 2
                            Label {
                                objectName: "entryTitle"
                                Layout.fillWidth: true
                                text: card.title
                                elide: Text.ElideRight
                                font: Theme.titleMedium
                                color: Theme.textPrimary
                            }
                            Label {
                                objectName: "entrySubtitle"
                                Layout.fillWidth: true
                                text: card.subtitle
                                elide: Text.ElideRight
                                font: Theme.bodyMedium
                                color: Theme.textSecondary
                            }
                        }
                        Label {
                            objectName: "entryDate"
                            text: card.date
                            font: Theme.bodySmall
                            color: Theme.subtleText
                        }
                        ToolButton {
                            objectName: "deleteButton"
                            contentItem: Icon { name: "delete_outline"; size: 22; color: Theme.textSecondary }
                            Accessible.name: "Delete"
                            onClicked: page.deleteRequested(card.entryId, card.name)
                        }
                    }
                }
            }
        }
    }

    RoundButton {
        objectName: "addButton"
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        anchors.margins: 16
        implicitWidth: 56
        implicitHeight: 56
        Material.background: Theme.primary
        contentItem: Icon { name: "add"; size: 26; color: Theme.onPrimary }
        Accessible.name: "Add entry"
        onClicked: chooser.open()
    }

    // Which kind of entry to add; no buttons, a click beside it closes it.
    Dialog {
        id: chooser
        objectName: "addChooser"
        title: "Add Entry"
        anchors.centerIn: parent
        width: Math.min(root.width - 32, 360)
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

        ColumnLayout {
            width: parent.width
            spacing: 0
            ChooserRow {
                objectName: "chooseWorkout"
                label: "Workout"
                iconName: "fitness_center"
                onClicked: chooser.openDialog(workoutDialog)
            }
            ChooserRow {
                objectName: "chooseNutrition"
                label: "Nutrition"
                iconName: "restaurant"
                onClicked: chooser.openDialog(nutritionDialog)
            }
            ChooserRow {
                objectName: "chooseSleep"
                label: "Sleep"
                iconName: "bedtime"
                onClicked: chooser.openDialog(sleepDialog)
            }
        }

        function openDialog(dialog: Dialog) {
            chooser.close();
            dialog.open();
        }
    }

    component ChooserRow: ItemDelegate {
        id: row
        required property string label
        required property string iconName
        Layout.fillWidth: true
        Accessible.name: row.label
        contentItem: RowLayout {
            spacing: 16
            Icon { name: row.iconName; color: Theme.textPrimary }
            Label { Layout.fillWidth: true; text: row.label; font: Theme.bodyLarge; color: Theme.textPrimary }
        }
    }

    AddDialog {
        id: workoutDialog
        objectName: "addWorkoutDialog"
        title: "Add Workout"
        onAddRequested: health.addWorkout(workoutName.text, workoutMinutes.text, workoutCalories.text)

        EntryField { id: workoutName; objectName: "workoutNameField"; label: "Workout Name" }
        EntryField { id: workoutMinutes; objectName: "workoutMinutesField"; label: "Duration (minutes)"; numeric: true }
        EntryField { id: workoutCalories; objectName: "workoutCaloriesField"; label: "Calories Burned"; numeric: true }
    }

    AddDialog {
        id: nutritionDialog
        objectName: "addNutritionDialog"
        title: "Add Nutrition Entry"
        onAddRequested: health.addNutritionEntry(mealName.text, mealCalories.text)

        EntryField { id: mealName; objectName: "mealNameField"; label: "Food/Meal Name" }
        EntryField { id: mealCalories; objectName: "mealCaloriesField"; label: "Calories"; numeric: true }
    }

    AddDialog {
        id: sleepDialog
        objectName: "addSleepDialog"
        title: "Add Sleep Entry"
        onAddRequested: health.addSleepEntry(sleepHours.text, sleepQuality.text)

        EntryField { id: sleepHours; objectName: "sleepHoursField"; label: "Hours of Sleep"; numeric: true; decimals: true }
        EntryField { id: sleepQuality; objectName: "sleepQualityField"; label: "Sleep Quality (1-10)"; numeric: true }
    }

    // An add dialog: its fields, empty at each opening, then "Cancel" and "Add". Nothing is
    // checked; "Add" always adds what was typed. Its buttons are named after it.
    component AddDialog: Dialog {
        id: dialog

        signal addRequested()
        default property alias fields: fieldColumn.data

        anchors.centerIn: parent
        width: Math.min((parent ? parent.width : 400) - 32, 400)
        modal: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
        onAboutToShow: {
            for (let i = 0; i < fieldColumn.children.length; ++i) {
                const field = fieldColumn.children[i];
                if (field instanceof TextField)
                    field.clear();
            }
        }
        onOpened: if (fieldColumn.children.length > 0) fieldColumn.children[0].forceActiveFocus()
        onAccepted: dialog.addRequested()

        ColumnLayout {
            id: fieldColumn
            width: parent.width
            spacing: 12
        }

        footer: DialogButtonBox {
            Button {
                objectName: dialog.objectName + "Cancel"
                text: "Cancel"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.RejectRole
            }
            Button {
                objectName: dialog.objectName + "Add"
                text: "Add"
                flat: true
                DialogButtonBox.buttonRole: DialogButtonBox.AcceptRole
            }
        }
    }

    // A labelled text field; a numeric one asks for the number keyboard but takes any text.
    component EntryField: TextField {
        id: field
        required property string label
        property bool numeric: false
        property bool decimals: false
        Layout.fillWidth: true
        placeholderText: field.label
        Accessible.name: field.label
        selectByMouse: true
        inputMethodHints: !field.numeric ? Qt.ImhNone
                                         : field.decimals ? Qt.ImhFormattedNumbersOnly : Qt.ImhDigitsOnly
    }

    ConfirmDialog {
        id: deleteWorkoutDialog
        objectName: "deleteWorkoutDialog"
        property string entryId
        property string name
        function ask(entryId: string, name: string) {
            deleteWorkoutDialog.entryId = entryId;
            deleteWorkoutDialog.name = name;
            deleteWorkoutDialog.open();
        }
        title: "Delete Workout"
        text: "Are you sure you want to delete \"" + deleteWorkoutDialog.name + "\"?"
        confirmText: "Delete"
        onConfirmed: health.deleteWorkout(deleteWorkoutDialog.entryId)
    }

    ConfirmDialog {
        id: deleteNutritionDialog
        objectName: "deleteNutritionDialog"
        property string entryId
        property string name
        function ask(entryId: string, name: string) {
            deleteNutritionDialog.entryId = entryId;
            deleteNutritionDialog.name = name;
            deleteNutritionDialog.open();
        }
        title: "Delete Nutrition Entry"
        text: "Are you sure you want to delete \"" + deleteNutritionDialog.name + "\"?"
        confirmText: "Delete"
        onConfirmed: health.deleteNutritionEntry(deleteNutritionDialog.entryId)
    }

    ConfirmDialog {
        id: deleteSleepDialog
        objectName: "deleteSleepDialog"
        property string entryId
        function ask(entryId: string, name: string) {
            deleteSleepDialog.entryId = entryId;
            deleteSleepDialog.open();
        }
        title: "Delete Sleep Entry"
        text: "Are you sure you want to delete this sleep entry?"
        confirmText: "Delete"
        onConfirmed: health.deleteSleepEntry(deleteSleepDialog.entryId)
    }
}

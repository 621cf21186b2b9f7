import QtQuick
import QtTest
import Vovedi

TestCase {
    id: testCase
    name: "ConfirmDialog"
    when: windowShown
    width: 400
    height: 400

    Component {
        id: dialogComponent
        ConfirmDialog {
            objectName: "askDialog"
            title: "Clear"
            text: "Clear everything?"
            confirmText: "Clear"
        }
    }

    SignalSpy { id: confirmed; signalName: "confirmed" }
    SignalSpy { id: cancelled; signalName: "cancelled" }

    function openDialog() {
        const dialog = createTemporaryObject(dialogComponent, testCase);
        confirmed.clear();
        cancelled.clear();
        confirmed.target = dialog;
        cancelled.target = dialog;
        dialog.open();
        tryCompare(dialog, "opened", true);
        return dialog;
    }

    function test_eachWayOutGivesOneSignal_data() {
        return [
            { tag: "confirm button", leave: dialog => mouseClick(findChild(dialog.contentItem.parent, "askDialogConfirm")), confirmed: 1 },
            { tag: "cancel button", leave: dialog => mouseClick(findChild(dialog.contentItem.parent, "askDialogCancel")), confirmed: 0 },
            { tag: "Escape", leave: () => keyClick(Qt.Key_Escape), confirmed: 0 },
        ];
    }

    function test_eachWayOutGivesOneSignal(row) {
        const dialog = openDialog();
        compare(findChild(dialog.contentItem.parent, "askDialogConfirm").text, "Clear");
        compare(findChild(dialog.contentItem.parent, "askDialogCancel").text, "Cancel");
        row.leave(dialog);
        tryCompare(dialog, "visible", false);
        compare(confirmed.count, row.confirmed);
        compare(cancelled.count, 1 - row.confirmed);
    }
}

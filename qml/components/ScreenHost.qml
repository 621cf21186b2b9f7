pragma ComponentBehavior: Bound
import QtQuick

// Shows the one screen made from `sourceComponent`, filling this item, and replaces it when
// the component changes. Unlike a Loader (Qt 6.4), it builds the screen in the component's
// own context, which components declared under "pragma ComponentBehavior: Bound" require.
Item {
    id: root

    property Component sourceComponent: null
    // Set on the screen as it is made, before its own children are built.
    property var initialProperties: ({})
    // The screen shown now; null without a component.
    property Item item: null
    property bool _complete: false

    // A new screen is shown.
    signal loaded()

    function _rebuild() {
        const old = root.item;
        let next = null;
        if (root.sourceComponent !== null) {
            next = root.sourceComponent.createObject(root, root.initialProperties);
            if (next !== null)
                next.anchors.fill = root;
        }
        // Straight from the old screen to the new one, never through none.
        root.item = next;
        if (old !== null) {
            old.visible = false;
            old.destroy();
        }
        if (next !== null)
            root.loaded();
    }

    onSourceComponentChanged: if (root._complete) root._rebuild()
    Component.onCompleted: {
        root._complete = true;
        root._rebuild();
    }
}

import QtQuick
import QtTest
import Vovedi

TestCase {
    id: testCase
    name: "MainWindow"
    when: windowShown

    Component {
        id: mainComponent
        Main {}
    }

    function test_opensTheThemedWindow() {
        const window = createTemporaryObject(mainComponent, null);
        verify(window);
        tryCompare(window, "visible", true);
        compare(window.title, "Vovedi");
        compare(Qt.colorEqual(window.color, "#F9FAFB"), true);
        verify(findChild(window, "navigator"));
        // The first screen follows the first frame.
        tryVerify(() => findChild(window, "gateLoader").item !== null, 5000, "first screen shown");
    }

    function test_themeChangeIsAnimated() {
        const window = createTemporaryObject(mainComponent, null);
        tryCompare(window, "visible", true);
        ThemeProvider.toggleTheme();
        verify(Theme.dark);
        // The colour moves towards the dark background over 200 ms rather than jumping.
        verify(!Qt.colorEqual(window.color, "#1F2937"));
        tryVerify(() => Qt.colorEqual(window.color, "#1F2937"), 1000);
        ThemeProvider.toggleTheme();
        tryVerify(() => Qt.colorEqual(window.color, "#F9FAFB"), 1000);
    }

    function test_opensAtADesktopSizeThatFitsTheScreen() {
        const window = createTemporaryObject(mainComponent, null);
        tryCompare(window, "visible", true);
        verify(window.width >= window.minimumWidth && window.height >= window.minimumHeight);
        verify(window.width <= window.screen.desktopAvailableWidth, "width " + window.width);
        verify(window.height <= window.screen.desktopAvailableHeight, "height " + window.height);
        compare(window.minimumWidth, 360);
    }

    function test_opensWhereItWasClosed() {
        const first = createTemporaryObject(mainComponent, null);
        tryCompare(first, "visible", true);
        first.x = 30;
        first.y = 20;
        first.width = 500;
        first.height = 570;
        first.close();
        tryCompare(first, "visible", false);
        const second = createTemporaryObject(mainComponent, null);
        tryCompare(second, "visible", true);
        compare(Qt.rect(second.x, second.y, second.width, second.height), Qt.rect(30, 20, 500, 570));
    }
}

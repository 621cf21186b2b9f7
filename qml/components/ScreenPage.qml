pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Vovedi

// What every screen offers whoever shows it: the state whose messages the window's message
// bar shows, and whether it holds the access gate while it works.
Page {
    // The screen's state; null for a screen with nothing to report.
    property ScreenState screenState: null
    // Keeps the access gate on this screen until it has finished (the PIN setup between
    // storing the PIN and unlocking).
    property bool holdsGate: false
}

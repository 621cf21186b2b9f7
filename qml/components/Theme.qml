pragma Singleton
import QtQuick
import Vovedi

// Theme tokens for every screen: the provider's current theme, colours animated over 200 ms.
QtObject {
    id: theme

    readonly property var current: ThemeProvider.currentTheme
    readonly property bool dark: current.dark
    readonly property int changeDuration: 200

    property color primary: current.primary
    property color secondary: current.secondary
    property color error: current.error
    property color surface: current.surface
    property color background: current.scaffoldBackground
    property color textPrimary: current.textPrimary
    property color textSecondary: current.textSecondary
    property color appBarBackground: current.appBarBackground
    property color appBarForeground: current.appBarForeground
    property color navigationBackground: current.navigationBackground
    property color navigationSelected: current.navigationSelected
    property color navigationUnselected: current.navigationUnselected
    property color divider: current.dividerColor
    property color inputFill: current.inputFill
    property color inputBorder: current.inputBorder
    property color inputFocusedBorder: current.inputFocusedBorder
    property color inputLabel: current.inputLabel
    property color inputHint: current.inputHint

    Behavior on primary { ColorAnimation { duration: theme.changeDuration } }
    Behavior on secondary { ColorAnimation { duration: theme.changeDuration } }
    Behavior on error { ColorAnimation { duration: theme.changeDuration } }
    Behavior on surface { ColorAnimation { duration: theme.changeDuration } }
    Behavior on background { ColorAnimation { duration: theme.changeDuration } }
    Behavior on textPrimary { ColorAnimation { duration: theme.changeDuration } }
    Behavior on textSecondary { ColorAnimation { duration: theme.changeDuration } }
    Behavior on appBarBackground { ColorAnimation { duration: theme.changeDuration } }
    Behavior on appBarForeground { ColorAnimation { duration: theme.changeDuration } }
    Behavior on navigationBackground { ColorAnimation { duration: theme.changeDuration } }
    Behavior on navigationSelected { ColorAnimation { duration: theme.changeDuration } }
    Behavior on navigationUnselected { ColorAnimation { duration: theme.changeDuration } }
    Behavior on divider { ColorAnimation { duration: theme.changeDuration } }
    Behavior on inputFill { ColorAnimation { duration: theme.changeDuration } }
    Behavior on inputBorder { ColorAnimation { duration: theme.changeDuration } }
    Behavior on inputFocusedBorder { ColorAnimation { duration: theme.changeDuration } }
    Behavior on inputLabel { ColorAnimation { duration: theme.changeDuration } }
    Behavior on inputHint { ColorAnimation { duration: theme.changeDuration } }

    readonly property real cardRadius: current.cardRadius
    readonly property int cardElevation: current.cardElevation
    readonly property real inputRadius: current.inputRadius
    readonly property real dividerThickness: current.dividerThickness

    // Text styles, sizes already scaled by the user's text size.
    readonly property font headlineLarge: current.headlineLarge.font
    readonly property font headlineMedium: current.headlineMedium.font
    readonly property font headlineSmall: current.headlineSmall.font
    readonly property font titleLarge: current.titleLarge.font
    readonly property font titleMedium: current.titleMedium.font
    readonly property font titleSmall: current.titleSmall.font
    readonly property font bodyLarge: current.bodyLarge.font
    readonly property font bodyMedium: current.bodyMedium.font
    readonly property font bodySmall: current.bodySmall.font
}

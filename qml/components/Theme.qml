pragma Singleton
pragma ComponentBehavior: Bound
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
    property color messageBarBackground: current.messageBarBackground
    property color messageBarText: current.messageBarText
    property color navigationShadow: current.navigationShadow

    // Not animated (subtleText and neutral differ between the looks but only as text).
    readonly property color onPrimary: current.onPrimary
    readonly property color subtleText: current.subtleText
    readonly property color success: current.success
    // Readable forms of the status colours: behind white text (fills), and as words on the page.
    readonly property color successFill: current.successFill
    readonly property color successText: current.successText
    readonly property color attentionText: current.attentionText
    readonly property color infoText: current.infoText
    readonly property color errorFill: current.errorFill
    readonly property color errorText: current.errorText
    readonly property color onWarning: current.onWarning
    readonly property color warning: current.warning
    readonly property color info: current.info
    readonly property color attention: current.attention
    readonly property color neutral: current.neutral
    readonly property color encouragement: current.encouragement
    readonly property color nutritionAccent: current.nutritionAccent
    readonly property color sleepAccent: current.sleepAccent
    readonly property color shadow: current.shadow
    readonly property color hairline: current.hairline
    // The PIN setup's fixed night look.
    readonly property color nightBackground: current.nightBackground
    readonly property color nightSurface: current.nightSurface
    readonly property color nightBorder: current.nightBorder
    readonly property color nightAccent: current.nightAccent
    readonly property color nightAccentDeep: current.nightAccentDeep
    readonly property color onNightAccent: current.onNightAccent
    readonly property color nightText: current.nightText
    readonly property color nightMuted: current.nightMuted
    // The settings screen's fixed dark navy look.
    readonly property color navyBar: current.navyBar
    readonly property color navyPage: current.navyPage
    readonly property color navyCard: current.navyCard

    // Reading columns and forms stay this wide at most, centred on a wide window.
    readonly property int contentMaxWidth: current.contentMaxWidth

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
    Behavior on messageBarBackground { ColorAnimation { duration: theme.changeDuration } }
    Behavior on messageBarText { ColorAnimation { duration: theme.changeDuration } }
    Behavior on navigationShadow { ColorAnimation { duration: theme.changeDuration } }

    // The colour at another opacity, for washes and outlines made from a token.
    function faded(base: color, alpha: real): color {
        return Qt.rgba(base.r, base.g, base.b, alpha);
    }

    readonly property real cardRadius: current.cardRadius
    readonly property int cardElevation: current.cardElevation
    readonly property real inputRadius: current.inputRadius
    readonly property real dividerThickness: current.dividerThickness

    // What a text size written in pixels is multiplied by (the user's and the desktop's text
    // size), for the few texts drawn outside the text styles.
    readonly property real textScale: ThemeProvider.textScale

    // Text styles, sizes already scaled by the user's and the desktop's text size.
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

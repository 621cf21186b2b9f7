#pragma once

// The two looks of the application, built from two fixed palettes. Values reach QML as
// read-only value types through ThemeProvider.currentTheme.

#include <QColor>
#include <QFont>
#include <QObject>
#include <QtQmlIntegration>

namespace vovedi {

class TextStyle {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(qreal size MEMBER size)
    Q_PROPERTY(int weight MEMBER weight)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(QFont font READ font)
public:
    qreal size = 14;
    int weight = QFont::Normal; // CSS-style weight: 400 normal, 500 medium, 600 semi-bold, 700 bold
    QColor color;

    [[nodiscard]] QFont font() const;
    bool operator==(const TextStyle &) const = default;
};

struct Palette {
    QColor primary;
    QColor secondary;
    QColor background;
    QColor surface;
    QColor textPrimary;
    QColor textSecondary;
    QColor error;
};

class ThemeData {
    Q_GADGET
    QML_ANONYMOUS
    Q_PROPERTY(bool dark MEMBER dark)
    Q_PROPERTY(QColor primary MEMBER primary)
    Q_PROPERTY(QColor secondary MEMBER secondary)
    Q_PROPERTY(QColor error MEMBER error)
    Q_PROPERTY(QColor surface MEMBER surface)
    Q_PROPERTY(QColor onColor MEMBER onColor)
    Q_PROPERTY(QColor scaffoldBackground MEMBER scaffoldBackground)
    Q_PROPERTY(QColor schemeBackground MEMBER schemeBackground)
    Q_PROPERTY(QColor onSchemeBackground MEMBER onSchemeBackground)
    Q_PROPERTY(QColor cardColor MEMBER cardColor)
    Q_PROPERTY(QColor textPrimary MEMBER textPrimary)
    Q_PROPERTY(QColor textSecondary MEMBER textSecondary)
    Q_PROPERTY(QColor appBarBackground MEMBER appBarBackground)
    Q_PROPERTY(QColor appBarForeground MEMBER appBarForeground)
    Q_PROPERTY(QColor navigationBackground MEMBER navigationBackground)
    Q_PROPERTY(QColor navigationSelected MEMBER navigationSelected)
    Q_PROPERTY(QColor navigationUnselected MEMBER navigationUnselected)
    Q_PROPERTY(int cardElevation MEMBER cardElevation)
    Q_PROPERTY(qreal cardRadius MEMBER cardRadius)
    Q_PROPERTY(QColor dividerColor MEMBER dividerColor)
    Q_PROPERTY(qreal dividerThickness MEMBER dividerThickness)
    Q_PROPERTY(QColor inputFill MEMBER inputFill)
    Q_PROPERTY(QColor inputBorder MEMBER inputBorder)
    Q_PROPERTY(QColor inputFocusedBorder MEMBER inputFocusedBorder)
    Q_PROPERTY(qreal inputRadius MEMBER inputRadius)
    Q_PROPERTY(QColor inputLabel MEMBER inputLabel)
    Q_PROPERTY(QColor inputHint MEMBER inputHint)
    Q_PROPERTY(QColor onPrimary MEMBER onPrimary)
    Q_PROPERTY(QColor subtleText MEMBER subtleText)
    Q_PROPERTY(QColor success MEMBER success)
    Q_PROPERTY(QColor successFill MEMBER successFill)
    Q_PROPERTY(QColor successText MEMBER successText)
    Q_PROPERTY(QColor attentionText MEMBER attentionText)
    Q_PROPERTY(QColor infoText MEMBER infoText)
    Q_PROPERTY(QColor errorFill MEMBER errorFill)
    Q_PROPERTY(QColor errorText MEMBER errorText)
    Q_PROPERTY(QColor onWarning MEMBER onWarning)
    Q_PROPERTY(QColor warning MEMBER warning)
    Q_PROPERTY(QColor info MEMBER info)
    Q_PROPERTY(QColor attention MEMBER attention)
    Q_PROPERTY(QColor neutral MEMBER neutral)
    Q_PROPERTY(QColor encouragement MEMBER encouragement)
    Q_PROPERTY(QColor nutritionAccent MEMBER nutritionAccent)
    Q_PROPERTY(QColor sleepAccent MEMBER sleepAccent)
    Q_PROPERTY(QColor messageBarBackground MEMBER messageBarBackground)
    Q_PROPERTY(QColor messageBarText MEMBER messageBarText)
    Q_PROPERTY(QColor shadow MEMBER shadow)
    Q_PROPERTY(QColor hairline MEMBER hairline)
    Q_PROPERTY(QColor navigationShadow MEMBER navigationShadow)
    Q_PROPERTY(QColor nightBackground MEMBER nightBackground)
    Q_PROPERTY(QColor nightSurface MEMBER nightSurface)
    Q_PROPERTY(QColor nightBorder MEMBER nightBorder)
    Q_PROPERTY(QColor nightAccent MEMBER nightAccent)
    Q_PROPERTY(QColor nightAccentDeep MEMBER nightAccentDeep)
    Q_PROPERTY(QColor onNightAccent MEMBER onNightAccent)
    Q_PROPERTY(QColor nightText MEMBER nightText)
    Q_PROPERTY(QColor nightMuted MEMBER nightMuted)
    Q_PROPERTY(QColor navyBar MEMBER navyBar)
    Q_PROPERTY(QColor navyPage MEMBER navyPage)
    Q_PROPERTY(QColor navyCard MEMBER navyCard)
    Q_PROPERTY(int contentMaxWidth MEMBER contentMaxWidth)
    Q_PROPERTY(vovedi::TextStyle headlineLarge MEMBER headlineLarge)
    Q_PROPERTY(vovedi::TextStyle headlineMedium MEMBER headlineMedium)
    Q_PROPERTY(vovedi::TextStyle headlineSmall MEMBER headlineSmall)
    Q_PROPERTY(vovedi::TextStyle titleLarge MEMBER titleLarge)
    Q_PROPERTY(vovedi::TextStyle titleMedium MEMBER titleMedium)
    Q_PROPERTY(vovedi::TextStyle titleSmall MEMBER titleSmall)
    Q_PROPERTY(vovedi::TextStyle bodyLarge MEMBER bodyLarge)
    Q_PROPERTY(vovedi::TextStyle bodyMedium MEMBER bodyMedium)
    Q_PROPERTY(vovedi::TextStyle bodySmall MEMBER bodySmall)
public:
    bool dark = false;
    // Colour scheme
    QColor primary, secondary, error, surface;
    QColor onColor; // drawn on primary, secondary, error and surface
    QColor schemeBackground, onSchemeBackground;
    // Page and components
    QColor scaffoldBackground, cardColor, textPrimary, textSecondary;
    QColor appBarBackground, appBarForeground;
    QColor navigationBackground, navigationSelected, navigationUnselected;
    int cardElevation = 2;
    qreal cardRadius = 12;
    QColor dividerColor;
    qreal dividerThickness = 1;
    QColor inputFill, inputBorder, inputFocusedBorder, inputLabel, inputHint;
    qreal inputRadius = 8;
    // Beyond the palette: what screens draw on coloured fills, the status colours of the
    // message bar and the call, the shades and shadows, and the PIN setup's fixed night look
    // (the same in both themes).
    QColor onPrimary, subtleText;
    QColor success, warning, info, attention, neutral, encouragement;
    // Readable forms of the status colours (WCAG AA, 4.5:1): successFill carries white text
    // (the bright green behind white reads at 2.5:1); the *Text ones are status words drawn on
    // the page background, darker on the light look and the bright colour on the dark one.
    QColor successFill, successText, attentionText, infoText;
    // The error colour behind white text and as words on a card; the text on the orange warning strip.
    QColor errorFill, errorText, onWarning;
    // The health screen's meals (orange) and nights (indigo).
    QColor nutritionAccent, sleepAccent;
    QColor messageBarBackground, messageBarText;
    QColor shadow, hairline, navigationShadow;
    QColor nightBackground, nightSurface, nightBorder, nightAccent, nightAccentDeep, onNightAccent, nightText,
            nightMuted;
    // The settings screen's fixed dark navy look (the same in both themes).
    QColor navyBar, navyPage, navyCard;
    // Reading columns and forms stay this wide at most on a wide window, centred.
    int contentMaxWidth = 720;
    // Text theme
    TextStyle headlineLarge, headlineMedium, headlineSmall, titleLarge, titleMedium, titleSmall, bodyLarge,
            bodyMedium, bodySmall;

    // Every style of the text theme, for code that treats them alike.
    [[nodiscard]] std::array<TextStyle *, 9> textStyles();
    bool operator==(const ThemeData &) const = default;
};

class AppTheme {
public:
    [[nodiscard]] static Palette lightPalette();
    [[nodiscard]] static Palette darkPalette();
    [[nodiscard]] static ThemeData lightTheme();
    [[nodiscard]] static ThemeData darkTheme();
    [[nodiscard]] static ThemeData build(const Palette &palette, bool dark);
};

} // namespace vovedi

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

/*
 * Builds the light and dark ThemeData from two fixed palettes. build copies palette colours into
 * their roles, derives dividers, input borders and hints from the secondary text colour at lowered
 * opacity, and picks between paired fixed colours by the dark flag. It also gives the nine text
 * styles sizes, weights and a palette text colour.
 */
#include "theme/app_theme.h"

namespace vovedi {
namespace {

QColor withOpacity(QColor color, qreal opacity)
{
    // Replaces the alpha outright rather than scaling it, so the result has exactly the given
    // opacity, for instance 0.3.
    color.setAlphaF(static_cast<float>(opacity));
    return color;
}

TextStyle style(qreal size, int weight, const QColor &color)
{
    return TextStyle {size, weight, color};
}

} // namespace

QFont TextStyle::font() const
{
    QFont font;
    // Size is rounded to whole pixels, so 14.5 gives 15 and 14.4 gives 14; the weight is cast
    // straight to QFont::Weight.
    font.setPixelSize(qRound(size));
    font.setWeight(static_cast<QFont::Weight>(weight));
    return font;
}

std::array<TextStyle *, 9> ThemeData::textStyles()
{
    // The pointers reach into this instance, not into any copy of it, and dangle once it is
    // destroyed.
    return {&headlineLarge, &headlineMedium, &headlineSmall, &titleLarge, &titleMedium, &titleSmall,
            &bodyLarge, &bodyMedium, &bodySmall};
}

Palette AppTheme::lightPalette()
{
    return {QColor::fromRgba(0xFF6B73FF), QColor::fromRgba(0xFF8B5CF6), QColor::fromRgba(0xFFF9FAFB),
            QColor::fromRgba(0xFFFFFFFF), QColor::fromRgba(0xFF1F2937), QColor::fromRgba(0xFF6B7280),
            QColor::fromRgba(0xFFEF4444)};
}

Palette AppTheme::darkPalette()
{
    return {QColor::fromRgba(0xFF6B73FF), QColor::fromRgba(0xFF8B5CF6), QColor::fromRgba(0xFF1F2937),
            QColor::fromRgba(0xFF374151), QColor::fromRgba(0xFFF9FAFB), QColor::fromRgba(0xFFD1D5DB),
            QColor::fromRgba(0xFFEF4444)};
}

ThemeData AppTheme::lightTheme()
{
    return build(lightPalette(), false);
}

ThemeData AppTheme::darkTheme()
{
    return build(darkPalette(), true);
}

ThemeData AppTheme::build(const Palette &p, bool dark)
{
    // Fields not assigned here, such as the card and input radii and contentMaxWidth, keep their
    // declared defaults in both themes.
    ThemeData t;
    t.dark = dark;
    t.primary = p.primary;
    t.secondary = p.secondary;
    t.error = p.error;
    t.surface = p.surface;
    t.onColor = p.textPrimary;
    t.schemeBackground = dark ? QColor::fromRgba(0xFF121212) : QColor(Qt::white);
    t.onSchemeBackground = dark ? QColor(Qt::white) : QColor(Qt::black);
    t.scaffoldBackground = p.background;
    t.cardColor = p.surface;
    t.textPrimary = p.textPrimary;
    t.textSecondary = p.textSecondary;
    t.appBarBackground = p.surface;
    t.appBarForeground = p.textPrimary;
    t.navigationBackground = p.surface;
    t.navigationSelected = p.primary;
    t.navigationUnselected = p.textSecondary;
    // Dividers and input borders use the secondary text colour at 0.3 opacity and hints at 0.7, so
    // they follow whichever palette is passed.
    t.dividerColor = withOpacity(p.textSecondary, 0.3);
    t.inputFill = p.surface;
    t.inputBorder = withOpacity(p.textSecondary, 0.3);
    t.inputFocusedBorder = p.primary;
    t.inputLabel = p.textSecondary;
    t.inputHint = withOpacity(p.textSecondary, 0.7);

    t.onPrimary = Qt::white;
    // Subdued text keeps the grey's hue but reads at 4.5:1 on the page and the cards.
    t.subtleText = dark ? QColor::fromRgba(0xFFAEB4BE) : QColor::fromRgba(0xFF6B7280);
    t.success = QColor::fromRgba(0xFF10B981);
    t.successFill = QColor::fromRgba(0xFF047857);
    // On the light look the text colour is the fill's own value, so changing successFill moves
    // successText too; errorText below follows errorFill the same way.
    t.successText = dark ? QColor::fromRgba(0xFF34D399) : t.successFill;
    t.attentionText = dark ? QColor::fromRgba(0xFFF59E0B) : QColor::fromRgba(0xFFB45309);
    t.errorFill = QColor::fromRgba(0xFFDC2626);
    t.errorText = dark ? QColor::fromRgba(0xFFFCA5A5) : t.errorFill;
    t.onWarning = QColor::fromRgba(0xFF1F2937);
    t.infoText = dark ? QColor::fromRgba(0xFF93C5FD) : QColor::fromRgba(0xFF1D4ED8);
    t.warning = QColor::fromRgba(0xFFFF9800);
    t.info = QColor::fromRgba(0xFF3B82F6);
    t.attention = QColor::fromRgba(0xFFF59E0B);
    // neutral is copied from subtleText, so it takes the dark or light value with it.
    t.neutral = t.subtleText;
    t.encouragement = QColor::fromRgba(0xFFEC407A);
    t.nutritionAccent = QColor::fromRgba(0xFFFF9800);
    t.sleepAccent = QColor::fromRgba(0xFF3F51B5);
    t.messageBarBackground = dark ? QColor::fromRgba(0xFFE5E7EB) : QColor::fromRgba(0xFF323232);
    t.messageBarText = dark ? QColor::fromRgba(0xFF1F2937) : QColor(Qt::white);
    t.shadow = QColor::fromRgbF(0, 0, 0, 0.25f);
    t.hairline = QColor::fromRgbF(0, 0, 0, 0.06f);
    // Only the navigation shadow's opacity depends on the theme, 0.35 on dark and 0.08 on light;
    // shadow and hairline are fixed.
    t.navigationShadow = QColor::fromRgbF(0, 0, 0, dark ? 0.35f : 0.08f);
    t.nightBackground = QColor::fromRgba(0xFF0B0F14);
    t.nightSurface = QColor::fromRgba(0xFF161B22);
    t.nightBorder = QColor::fromRgba(0xFF30363D);
    t.nightAccent = QColor::fromRgba(0xFF00E5FF);
    t.nightAccentDeep = QColor::fromRgba(0xFF2962FF);
    t.onNightAccent = Qt::black;
    t.nightText = QColor::fromRgba(0xFFF5F7FA);
    t.nightMuted = QColor::fromRgba(0xFF9AA4AF);
    t.navyBar = QColor::fromRgba(0xFF0D1B3E);
    t.navyPage = QColor::fromRgba(0xFF13275C);
    t.navyCard = QColor::fromRgba(0xFF1C3578);

    // Title small and body small take the secondary text colour; the other seven take the primary
    // one.
    t.headlineLarge = style(32, QFont::Bold, p.textPrimary);
    t.headlineMedium = style(24, QFont::Bold, p.textPrimary);
    t.headlineSmall = style(20, QFont::DemiBold, p.textPrimary);
    t.titleLarge = style(18, QFont::DemiBold, p.textPrimary);
    t.titleMedium = style(16, QFont::Medium, p.textPrimary);
    t.titleSmall = style(14, QFont::Medium, p.textSecondary);
    t.bodyLarge = style(16, QFont::Normal, p.textPrimary);
    t.bodyMedium = style(14, QFont::Normal, p.textPrimary);
    t.bodySmall = style(12, QFont::Normal, p.textSecondary);
    return t;
}

} // namespace vovedi

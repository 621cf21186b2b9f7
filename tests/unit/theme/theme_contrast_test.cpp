// Every text colour of the theme against the backgrounds it is drawn on reaches WCAG AA for
// normal text (4.5:1), in both looks. The ratio is computed here from the WCAG formula.

#include "theme/app_theme.h"

#include <gtest/gtest.h>

#include <cmath>

using vovedi::AppTheme;
using vovedi::ThemeData;

namespace {

double channel(double c)
{
    return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

double luminance(const QColor &color)
{
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) + 0.0722 * channel(color.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

using Token = QColor ThemeData::*;

struct Pair {
    const char *what;
    Token text;
    Token background;
};

// Text on the page and on cards: drawn in either look.
const Pair kPagePairs[] = {
        {"textPrimary on page", &ThemeData::textPrimary, &ThemeData::scaffoldBackground},
        {"textPrimary on card", &ThemeData::textPrimary, &ThemeData::cardColor},
        {"textSecondary on page", &ThemeData::textSecondary, &ThemeData::scaffoldBackground},
        {"textSecondary on card", &ThemeData::textSecondary, &ThemeData::cardColor},
        {"subtleText on page", &ThemeData::subtleText, &ThemeData::scaffoldBackground},
        {"subtleText on card", &ThemeData::subtleText, &ThemeData::cardColor},
        {"neutral on page", &ThemeData::neutral, &ThemeData::scaffoldBackground},
        {"neutral on card", &ThemeData::neutral, &ThemeData::cardColor},
        {"successText on page", &ThemeData::successText, &ThemeData::scaffoldBackground},
        {"successText on card", &ThemeData::successText, &ThemeData::cardColor},
        {"attentionText on page", &ThemeData::attentionText, &ThemeData::scaffoldBackground},
        {"attentionText on card", &ThemeData::attentionText, &ThemeData::cardColor},
        {"infoText on page", &ThemeData::infoText, &ThemeData::scaffoldBackground},
        {"infoText on card", &ThemeData::infoText, &ThemeData::cardColor},
        {"errorText on card", &ThemeData::errorText, &ThemeData::cardColor},
        // Fills that carry text: the message bar's strips, the call button, help highlighted.
        {"white on successFill", &ThemeData::onPrimary, &ThemeData::successFill},
        {"white on errorFill", &ThemeData::onPrimary, &ThemeData::errorFill},
        {"onWarning on warning", &ThemeData::onWarning, &ThemeData::warning},
        {"message bar", &ThemeData::messageBarText, &ThemeData::messageBarBackground},
        // The fixed night (PIN setup) and navy (settings) looks.
        {"nightText on night", &ThemeData::nightText, &ThemeData::nightBackground},
        {"nightMuted on night", &ThemeData::nightMuted, &ThemeData::nightBackground},
        {"nightMuted on night field", &ThemeData::nightMuted, &ThemeData::nightSurface},
        {"onNightAccent on accent", &ThemeData::onNightAccent, &ThemeData::nightAccent},
        {"success on navy card", &ThemeData::success, &ThemeData::navyCard},
        {"nightMuted on navy card", &ThemeData::nightMuted, &ThemeData::navyCard},
};

} // namespace

TEST(ThemeContrast, TextTokensReachAaOnTheirBackgrounds)
{
    for (const bool dark : {false, true}) {
        const ThemeData theme = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        for (const Pair &pair : kPagePairs) {
            const QColor text = theme.*pair.text;
            const QColor background = theme.*pair.background;
            const double ratio = contrast(text, background);
            EXPECT_GE(ratio, 4.5) << (dark ? "dark: " : "light: ") << pair.what << " " << text.name().toStdString()
                                  << " on " << background.name().toStdString() << " = " << ratio;
        }
    }
}

TEST(ThemeContrast, RatioMatchesPublishedReferenceValues)
{
    // Black on white is the maximum, 21:1; a colour on itself is 1:1; #777777 on white is the
    // well-known borderline 4.48:1; and the old subdued grey on the light page was 2.4:1.
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21.0, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x10B981), QColor(0x10B981)), 1.0, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x777777), Qt::white), 4.48, 0.01);
    EXPECT_NEAR(contrast(QColor(0x9CA3AF), QColor(0xF9FAFB)), 2.43, 0.01);
}

/*
 * Exercises ThemeProvider against a real PreferenceStore kept in a temporary folder. It checks how
 * a stored mode and font scale are clamped into the theme that is drawn, how toggling and setting
 * the mode notify observers and persist, and that observers are notified before the store is
 * written. It also checks how AppTheme maps each palette onto the theme, and how a large desktop
 * font grows the text. Each case writes to the store first and only then constructs a provider,
 * because the provider picks the values up when it is built.
 */
#include "core/preference_store.h"
#include "theme/theme_provider.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QFont>
#include <QGuiApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using vovedi::AppTheme;
using vovedi::PreferenceStore;
using vovedi::ThemeProvider;
using Mode = vovedi::ThemeProvider::ThemeMode;

namespace {

// The provider's own key constants, turned into QString so the test writes exactly the keys the
// provider reads.
const QString kMode = QString::fromLatin1(ThemeProvider::kThemeModeKey);
const QString kScale = QString::fromLatin1(ThemeProvider::kFontScaleKey);

// Members are built in declaration order, so the temporary folder exists before the store opens
// its file inside it. In reverse order, the store is destroyed first.
struct ThemeFixture : ::testing::Test {
    vovedi::test::TempData data;
    PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
};

} // namespace

TEST_F(ThemeFixture, StoredModeIsClampedAndSystemDrawsLight)
{
    struct Case {
        std::optional<qint64> stored;
        Mode mode;
        bool dark;
    };
    // Cases: with nothing stored the mode is light; 0, 1 and 2 map to system, light and dark.
    // Out-of-range values are clamped: 7 gives dark and -1 gives system. System mode draws the
    // light look here.
    const Case cases[] = {{std::nullopt, Mode::light, false}, {0, Mode::system, false},
            {1, Mode::light, false}, {2, Mode::dark, true}, {7, Mode::dark, true}, {-1, Mode::system, false}};
    for (const Case &c : cases) {
        // -99 marks the case with no stored value in the trace, since -1 is a real case.
        SCOPED_TRACE(c.stored.value_or(-99));
        // The key is removed for the empty case so the loop's earlier writes cannot leak into it.
        if (c.stored)
            store.setInt(kMode, *c.stored);
        else
            store.remove(kMode);
        ThemeProvider provider(store);
        EXPECT_EQ(provider.themeMode(), c.mode);
        EXPECT_EQ(provider.currentTheme().dark, c.dark);
        // Checks the colour actually drawn, not only the dark flag.
        EXPECT_EQ(provider.currentTheme().scaffoldBackground,
                c.dark ? QColor::fromRgba(0xFF1F2937) : QColor::fromRgba(0xFFF9FAFB));
    }
}

TEST_F(ThemeFixture, FontScaleIsClampedAndScalesOnlyTheTextTheme)
{
    struct Case {
        std::optional<double> stored;
        double headlineLarge;
        double bodySmall;
    };
    // Defaults are headlineLarge 32 and bodySmall 12. A scale of 1.5 gives 48 and 18. 3.0 is
    // capped at twice (64, 24) and 0.2 is raised to half (16, 6). The empty case must come first,
    // because nothing removes the key between cases.
    const Case cases[] = {{std::nullopt, 32, 12}, {1.5, 48, 18}, {3.0, 64, 24}, {0.2, 16, 6}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.stored.value_or(-1));
        if (c.stored)
            store.setDouble(kScale, *c.stored);
        ThemeProvider provider(store);
        const vovedi::ThemeData theme = provider.currentTheme();
        EXPECT_DOUBLE_EQ(theme.headlineLarge.size, c.headlineLarge);
        EXPECT_DOUBLE_EQ(theme.bodySmall.size, c.bodySmall);
        // Radii stay 8 at every scale; only text styles are multiplied.
        EXPECT_EQ(theme.inputRadius, 8); // not a text style: unscaled
    }
}

TEST_F(ThemeFixture, UnreadablePreferenceLogsAndKeepsTheDefaults)
{
    // A string stored where a number is expected makes loading fail. The provider then keeps light
    // mode and scale 1.0.
    store.setString(kMode, QStringLiteral("dark"));
    // The capture is created before the provider, so it catches the message logged during
    // construction.
    vovedi::test::LogCapture log;
    ThemeProvider provider(store);
    EXPECT_EQ(provider.themeMode(), Mode::light);
    EXPECT_DOUBLE_EQ(provider.fontScale(), 1.0);
    EXPECT_TRUE(log.contains(QStringLiteral("Error loading theme preferences: "))) << log.dump();
}

TEST_F(ThemeFixture, ToggleGoesFromSystemToDarkAndThenToLightNeverToSystem)
{
    // Starts from system (0). Because system draws light here, the first toggle goes to dark (2)
    // and the next to light (1).
    store.setInt(kMode, 0);
    ThemeProvider provider(store);
    QSignalSpy changed(&provider, &vovedi::Observable::changed);

    provider.toggleTheme();
    // The flush comes before the check, and a second store opened on the same file reads what
    // reached disk rather than the in-memory values.
    store.flush();
    EXPECT_EQ(provider.themeMode(), Mode::dark);
    EXPECT_EQ(PreferenceStore(store.filePath()).getInt(kMode), 2);

    provider.toggleTheme();
    store.flush();
    EXPECT_EQ(provider.themeMode(), Mode::light);
    EXPECT_EQ(PreferenceStore(store.filePath()).getInt(kMode), 1);
    EXPECT_EQ(changed.count(), 2);
}

TEST_F(ThemeFixture, SettingTheCurrentModeNeitherNotifiesNorWrites)
{
    ThemeProvider provider(store);
    QSignalSpy changed(&provider, &vovedi::Observable::changed);
    // test::run drives the coroutine to completion. Light is already the mode when nothing is
    // stored, so neither a signal nor a write may follow.
    vovedi::test::run(provider.setThemeMode(Mode::light));
    EXPECT_EQ(changed.count(), 0);
    EXPECT_FALSE(store.contains(kMode));
}

TEST_F(ThemeFixture, NewModeIsDrawnBeforeTheStoreIsWritten)
{
    ThemeProvider provider(store);
    bool darkWhenNotified = false;
    // At the moment of notification, the theme must already be dark while the key is still absent
    // from the store. The write comes after.
    QObject::connect(&provider, &vovedi::Observable::changed,
            [&] { darkWhenNotified = provider.currentTheme().dark && !store.contains(kMode); });
    vovedi::test::run(provider.setThemeMode(Mode::dark));
    EXPECT_TRUE(darkWhenNotified);
    EXPECT_EQ(store.getInt(kMode), 2);
}

TEST(AppTheme, BothLooksFollowTheirPalettes)
{
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark);
        const vovedi::Palette p = dark ? AppTheme::darkPalette() : AppTheme::lightPalette();
        const vovedi::ThemeData t = dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
        // The primary colour is the same in both looks; the other colours come from the palette.
        EXPECT_EQ(t.primary, QColor::fromRgba(0xFF6B73FF));
        EXPECT_EQ(t.cardColor, p.surface);
        EXPECT_EQ(t.appBarBackground, p.surface);
        EXPECT_EQ(t.navigationSelected, p.primary);
        EXPECT_EQ(t.navigationUnselected, p.textSecondary);
        EXPECT_EQ(t.onColor, p.textPrimary);
        EXPECT_EQ(t.schemeBackground, dark ? QColor::fromRgba(0xFF121212) : QColor(Qt::white));
        EXPECT_EQ(t.dividerColor.rgb(), p.textSecondary.rgb());
        // Alpha is held as 8 bits (0.3 × 255 = 76.5), so the test compares with a tolerance of
        // 0.005.
        EXPECT_NEAR(t.dividerColor.alphaF(), 0.3, 0.005);
        EXPECT_NEAR(t.inputHint.alphaF(), 0.7, 0.005);
        EXPECT_EQ(t.titleSmall.color, p.textSecondary);
        EXPECT_EQ(t.headlineSmall.weight, 600);
        EXPECT_EQ(t.titleMedium.weight, 500);
    }
    EXPECT_EQ(AppTheme::darkPalette().surface, QColor::fromRgba(0xFF374151));
    EXPECT_EQ(AppTheme::lightPalette().textSecondary, QColor::fromRgba(0xFF6B7280));
}

TEST_F(ThemeFixture, DesktopFontAboveElevenPointsScalesTheTextThemeUpAndNotifies)
{
    // The application font is saved so it can be restored for later tests.
    const QFont original = QGuiApplication::font();
    struct Case {
        double points;
        double bodyMedium;
    };
    // Smaller desktop fonts never shrink the text; larger ones grow it, up to three times.
    const Case cases[] = {{9, 14}, {11, 14}, {16.5, 21}, {44, 42}};
    // A stored scale of 1.0 leaves the desktop font as the only factor.
    store.setDouble(kScale, 1.0);
    ThemeProvider provider(store);
    QSignalSpy changed(&provider, &vovedi::Observable::changed);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        QFont font = original;
        font.setPointSizeF(c.points);
        QGuiApplication::setFont(font);
        EXPECT_DOUBLE_EQ(provider.currentTheme().bodyMedium.size, c.bodyMedium);
    }
    // At least three of the four font changes must reach observers as change notifications.
    EXPECT_GE(changed.count(), 3);
    QGuiApplication::setFont(original);
}

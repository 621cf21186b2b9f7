/*
 * Tests how a window's rectangle is chosen and kept between runs. place takes an optional stored
 * rectangle and the current screens, keeps the stored one when it still fits a screen, and
 * otherwise moves or shrinks it or falls back to a centred default that fits. WindowPlacement
 * reads and writes the rectangle as JSON under one preference key. A stored value it cannot read
 * is quarantined in the store and logged, and then treated as absent, so the default is used until
 * remember writes a new value.
 */
#include "app/window_placement.h"

#include "log_capture.h"
#include "temp_data.h"

#include <gtest/gtest.h>

using vovedi::PreferenceStore;
using vovedi::WindowPlacement;

namespace {

// The key as a QString, so the tests can seed or read the raw stored value directly.
const QString kKey = QString::fromLatin1(WindowPlacement::kKey);

// A 1366×768 laptop with a 32-pixel panel, and a wide monitor to its right.
const QRect kLaptop(0, 0, 1366, 736);
// The laptop's usable height is 768 less its 32-pixel panel, 736; the monitor begins where the
// laptop ends, at x 1366.
const QRect kMonitor(1366, 0, 2560, 1400);

TEST(WindowPlacementTest, OpensWhereItWasLeftWhenThatStillFits)
{
    struct Case {
        const char *name;
        std::optional<QRect> stored;
        QList<QRect> screens;
        QRect expected;
    };
    // Worked numbers: on the laptop the default is 1024×656 centred, so x = (1366−1024)/2 = 171
    // and y = (736−656)/2 = 40. On the monitor the full 1024×768 fits, so x = 1366 + (2560−1024)/2
    // = 2134 and y = (1400−768)/2 = 316. A 1000-tall window on the laptop is cut to 736 at y 0.
    // One ending at 900+600 = 1500 moves left to 1366−600 = 766. The tiny screen still gets the
    // 360×560 minimum at its origin, even though that overflows it.
    const Case cases[] = {
            {"first run on the laptop: fits below the preferred height", std::nullopt, {kLaptop},
                    QRect(171, 40, 1024, 656)},
            {"first run on a large screen: the preferred size, centred", std::nullopt, {kMonitor},
                    QRect(1366 + 768, 316, 1024, 768)},
            {"left on the monitor", QRect(2000, 100, 1500, 900), {kLaptop, kMonitor}, QRect(2000, 100, 1500, 900)},
            {"monitor gone: afresh on the laptop", QRect(2000, 100, 1500, 900), {kLaptop},
                    QRect(171, 40, 1024, 656)},
            {"taller than the screen: shrunk and moved in", QRect(100, 50, 800, 1000), {kLaptop},
                    QRect(100, 0, 800, 736)},
            {"hanging over the right edge: moved in", QRect(900, 100, 600, 600), {kLaptop},
                    QRect(766, 100, 600, 600)},
            {"narrow window kept narrow", QRect(10, 10, 360, 600), {kLaptop}, QRect(10, 10, 360, 600)},
            {"tiny screen: never below the minimum", std::nullopt, {QRect(0, 0, 320, 480)},
                    QRect(0, 0, 360, 560)},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(WindowPlacement::place(c.stored, c.screens), c.expected);
    }
}

// The inner scope closes the first store, so the second open on the same file sees only what
// reached disk, as a later run would.
TEST(WindowPlacementTest, RemembersAcrossRuns)
{
    vovedi::test::TempData data;
    const QString file = data.file(QStringLiteral("prefs.sqlite"));
    {
        PreferenceStore store(file);
        WindowPlacement placement(store);
        EXPECT_EQ(placement.stored(), std::nullopt);
        placement.remember(QRect(40, 30, 900, 700));
    }
    PreferenceStore store(file);
    // The stored form is compact JSON with x, y, width and height in that order.
    EXPECT_EQ(store.getString(kKey), QStringLiteral(R"({"x":40,"y":30,"width":900,"height":700})"));
    WindowPlacement placement(store);
    EXPECT_EQ(placement.stored(), QRect(40, 30, 900, 700));
}

TEST(WindowPlacementTest, UnreadableGeometryIsKeptAsideAndTheDefaultUsed)
{
    struct Case {
        const char *name;
        std::function<void(PreferenceStore &)> seed;
    };
    // Each seed leaves a value that cannot be read back as a rectangle: text that is not JSON, an
    // object missing width and height, a zero width, and an int stored where a string is expected.
    const Case cases[] = {
            {"not JSON", [](PreferenceStore &s) { s.setString(kKey, QStringLiteral("900x700")); }},
            {"a field missing", [](PreferenceStore &s) { s.setString(kKey, QStringLiteral(R"({"x":1,"y":2})")); }},
            {"no size",
                    [](PreferenceStore &s) {
                        s.setString(kKey, QStringLiteral(R"({"x":1,"y":2,"width":0,"height":700})"));
                    }},
            {"another type", [](PreferenceStore &s) { s.setInt(kKey, 7); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh data folder for each case, so the quarantine count of 1 belongs to that case
        // alone.
        vovedi::test::TempData data;
        PreferenceStore store(data.file(QStringLiteral("prefs.sqlite")));
        c.seed(store);
        vovedi::test::LogCapture log;
        WindowPlacement placement(store);
        EXPECT_EQ(placement.stored(), std::nullopt);
        EXPECT_EQ(store.quarantinedCount(), 1);
        EXPECT_TRUE(log.contains(QStringLiteral("Error loading the window geometry: ")));
        // After the quarantine, remember writes normally and stored reads the new rectangle back.
        placement.remember(QRect(0, 0, 800, 600));
        EXPECT_EQ(placement.stored(), QRect(0, 0, 800, 600));
    }
}

} // namespace

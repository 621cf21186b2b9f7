// The desktop voice without a sound server: how settings map onto Qt's ranges, and what an
// application without a usable engine gets.

#include "platform/desktop_text_to_speech.h"

#include "coro.h"
#include "log_capture.h"

#include <gtest/gtest.h>

using vovedi::DesktopTextToSpeech;

TEST(DesktopTextToSpeech, SettingsMapOntoQtRangesWithNormalAtZero)
{
    struct Case {
        double value;
        double rate;
        double pitch;
    };
    const Case cases[] = {
            {0.0, -1.0, -1.0},
            {0.5, 0.0, -1.0},
            {0.7, 0.4, -0.6},
            {1.0, 1.0, 0.0},
            {1.5, 1.0, 0.5},
            {2.0, 1.0, 1.0},
    };
    for (const Case &c : cases) {
        // Tags each failure with the input value, since one loop covers every case.
        SCOPED_TRACE(c.value);
        EXPECT_DOUBLE_EQ(DesktopTextToSpeech::toQtRate(c.value), c.rate);
        EXPECT_DOUBLE_EQ(DesktopTextToSpeech::toQtPitch(c.value), c.pitch);
    }
    // Volume is clamped into Qt's 0–1 range on both sides.
    EXPECT_DOUBLE_EQ(DesktopTextToSpeech::toQtVolume(1.4), 1.0);
    EXPECT_DOUBLE_EQ(DesktopTextToSpeech::toQtVolume(-0.1), 0.0);
}

TEST(DesktopTextToSpeech, WithoutAnEngineSpeakingAnswersZeroAndLogs)
{
    vovedi::test::LogCapture log;
    // An engine name no plugin provides, so the voice is built but unavailable.
    DesktopTextToSpeech voice(QStringLiteral("no-such-engine"));
    EXPECT_FALSE(voice.isAvailable());
    voice.setLanguage(QStringLiteral("en-US"));
    // Speaking still completes with 0 instead of failing. stop and setLanguage must also be
    // harmless without an engine.
    EXPECT_EQ(vovedi::test::run(voice.speak(QStringLiteral("Hello"))), 0);
    vovedi::test::run(voice.stop());
    EXPECT_TRUE(log.contains(QStringLiteral("Text-to-speech engine not available: no-such-engine")));
    EXPECT_TRUE(log.contains(QStringLiteral("Text-to-speech not available, not speaking")));
}

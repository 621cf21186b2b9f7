// gtest entry point for every unit test binary: a Qt application object exists (coroutine
// waits and queued deliveries need one), on the offscreen platform so no display is needed.

#include <QGuiApplication>

#include <gtest/gtest.h>

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}

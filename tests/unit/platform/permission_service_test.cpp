/*
 * Tests a permission service whose statuses come from an injected check for input devices. It also
 * tests how it opens sound settings by searching a given list of folders for a known program. Both
 * status and request give granted exactly when the check reports a device of that kind. Opening
 * settings returns false and logs when no program is found. It returns true and logs the program's
 * path when one is found and started.
 */
#include "platform/desktop_permission_service.h"

#include "coro.h"
#include "log_capture.h"
#include "temp_data.h"

#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

using vovedi::DesktopPermissionService;
using vovedi::Permission;
using vovedi::PermissionStatus;
using vovedi::test::run;

TEST(DesktopPermissionService, GrantedExactlyWhenAnInputDeviceOfThatKindExists)
{
    // All four microphone/camera combinations are tried, so each answer must depend only on its
    // own kind.
    for (const bool microphone : {false, true}) {
        for (const bool camera : {false, true}) {
            DesktopPermissionService permissions(
                    [&](Permission p) { return p == Permission::microphone ? microphone : camera; });
            const auto expected = [](bool present) {
                return present ? PermissionStatus::granted : PermissionStatus::denied;
            };
            EXPECT_EQ(run(permissions.status(Permission::microphone)), expected(microphone));
            EXPECT_EQ(run(permissions.request(Permission::microphone)), expected(microphone));
            EXPECT_EQ(run(permissions.status(Permission::camera)), expected(camera));
            EXPECT_EQ(run(permissions.request(Permission::camera)), expected(camera));
        }
    }
}

TEST(DesktopPermissionService, OpensTheFirstSoundSettingsProgramFoundOrOnlyLogs)
{
    vovedi::test::TempData data;
    vovedi::test::LogCapture log;
    const auto never = [](Permission) { return false; };

    // The only folder searched is the empty temp folder, so nothing can be found.
    DesktopPermissionService nothingInstalled(never, {data.path()});
    EXPECT_FALSE(nothingInstalled.openAppSettings());
    EXPECT_TRUE(log.contains(QStringLiteral("No sound settings program found to open"))) << log.dump();

    // A stand-in for pavucontrol that leaves a mark when started.
    const QString program = data.file(QStringLiteral("pavucontrol"));
    const QString mark = data.file(QStringLiteral("started"));
    QFile script(program);
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes its arguments into the mark file, which proves it was really started.
    script.write(QStringLiteral("#!/bin/sh\necho \"$@\" > '%1'\n").arg(mark).toUtf8());
    script.close();
    // The owner execute bit is needed for the file to be started as a program.
    script.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // A new instance searching the same folder, which now holds the script.
    DesktopPermissionService withPavucontrol(never, {data.path()});
    EXPECT_TRUE(withPavucontrol.openAppSettings());
    EXPECT_TRUE(log.contains(QStringLiteral("Opened the sound settings with ") + program)) << log.dump();
    // The program runs detached; give it a moment to leave its mark.
    EXPECT_TRUE(QTest::qWaitFor([&] { return QFile::exists(mark); }, 10000));
}

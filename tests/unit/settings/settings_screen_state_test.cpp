// The settings screen's state: the theme switch, the PIN change dialog's checks in their
// order against the stored PIN, and the outside services' addresses and keys.

#include "core/preference_store.h"
#include "screens/settings/settings_screen_state.h"

#include "coro.h"
#include "fake_biometric_authenticator.h"
#include "fake_permission_service.h"
#include "fake_secure_store.h"
#include "temp_data.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <tuple>

using namespace vovedi;
using namespace vovedi::test;
using Kind = ScreenState::MessageKind;
using Address = OutsideServicesSettings::Address;

namespace {

// Uses a preference file in a temporary folder, fake keyring, biometrics and permissions, and a
// PIN hasher with the minimal test limits. Every test starts with PIN 1234 stored before the state
// is bound to auth, theme and the outside services.
struct SettingsFixture : ::testing::Test {
    TempData data;
    PreferenceStore store {data.file(QStringLiteral("prefs.sqlite"))};
    FakeSecureStore secrets;
    FakeBiometricAuthenticator biometrics;
    FakePermissionService permissions;
    AuthService auth {secrets, biometrics, permissions, PinHasher(PinHasher::Limits::minimalForTestsOnly())};
    ThemeProvider theme {store};
    OutsideServicesSettings outside {store, secrets};
    SettingsScreenState state;
    QSignalSpy messages {&state, &ScreenState::message};
    QSignalSpy closes {&state, &SettingsScreenState::pinDialogCloseRequested};

    SettingsFixture()
    {
        // The PIN must exist before any change, because the change dialog checks the current PIN
        // against it.
        EXPECT_TRUE(run(auth.setPin(QStringLiteral("1234"))));
        state.setAuth(&auth);
        state.setThemeProvider(&theme);
        state.setOutsideServices(&outside);
    }

    // The next message, waiting for it while the PIN is hashed off the UI thread.
    std::tuple<QString, Kind, int> nextMessage()
    {
        // Waits up to five seconds only if no message has arrived yet, since the hashing finishes
        // later.
        if (messages.isEmpty()) {
            EXPECT_TRUE(messages.wait(5000));
        }
        // Keeps the newest message and clears the spy, so the next call waits for a fresh one.
        const QList<QVariant> last = messages.takeLast();
        messages.clear();
        return {last.at(0).toString(), last.at(1).value<Kind>(), last.at(2).toInt()};
    }
};

} // namespace

// A mismatched confirmation is reported even when the current PIN is also wrong. Then a new PIN
// shorter than four digits, empty included, is refused, and only after that is the current PIN
// checked. Only the success case writes "user_pin" and asks to close the dialog. Every message
// lasts 4000 ms, and changingPin is false afterwards.
TEST_F(SettingsFixture, PinChecksRunInOrderAgainstTheStoredPin)
{
    struct Case {
        const char *current;
        const char *newPin;
        const char *confirm;
        QString message;
        Kind kind;
        bool stored;
    };
    const Case cases[] = {
            {"0000", "5678", "5679", QStringLiteral("New PINs do not match"), Kind::Error, false},
            {"1234", "12", "12", QStringLiteral("PIN must be at least 4 digits"), Kind::Error, false},
            {"1234", "", "", QStringLiteral("PIN must be at least 4 digits"), Kind::Error, false},
            {"9999", "5678", "5678", QStringLiteral("Current PIN is incorrect"), Kind::Error, false},
            {"1234", "12345678", "12345678", QStringLiteral("PIN changed successfully"), Kind::Success, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        // Clears the fake keyring's write log and the close spy, so each case is judged on its own
        // writes and closes.
        secrets.writtenKeys.clear();
        closes.clear();
        state.changePin(QString::fromLatin1(c.current), QString::fromLatin1(c.newPin), QString::fromLatin1(c.confirm));
        const auto [text, kind, duration] = nextMessage();
        EXPECT_EQ(text, c.message);
        EXPECT_EQ(kind, c.kind);
        EXPECT_EQ(duration, 4000);
        EXPECT_EQ(closes.size(), c.stored ? 1 : 0);
        EXPECT_EQ(secrets.writtenKeys.contains(QStringLiteral("user_pin")), c.stored);
        EXPECT_FALSE(state.changingPin());
    }
    // Only the last case stored a PIN, so the new one verifies and the original one no longer
    // does.
    EXPECT_TRUE(run(auth.verifyPin(QStringLiteral("12345678"))));
    EXPECT_FALSE(run(auth.verifyPin(QStringLiteral("1234"))));
}

// When the keyring refuses the write, the error message carries its reason and the dialog stays
// open. Once writes are allowed again, the old PIN still verifies.
TEST_F(SettingsFixture, FailedPinWriteIsReportedAndTheOldPinStays)
{
    secrets.failWrites = true;
    state.changePin(QStringLiteral("1234"), QStringLiteral("5678"), QStringLiteral("5678"));
    const auto [text, kind, duration] = nextMessage();
    EXPECT_EQ(text, QStringLiteral("Failed to change PIN: the keyring refused the write"));
    EXPECT_EQ(kind, Kind::Error);
    EXPECT_EQ(duration, 4000);
    EXPECT_EQ(closes.size(), 0);
    secrets.failWrites = false;
    EXPECT_TRUE(run(auth.verifyPin(QStringLiteral("1234"))));
}

// Toggling from dark goes to light; from system or from light it goes to dark, so system reads as
// not dark at start here. Each toggle emits exactly one Success message lasting 2000 ms.
TEST_F(SettingsFixture, ThemeSwitchFollowsTheProvider)
{
    struct Case {
        ThemeProvider::ThemeMode stored;
        bool darkAtStart;
        QString message;
        ThemeProvider::ThemeMode after;
    };
    const Case cases[] = {
            {ThemeProvider::ThemeMode::dark, true, QStringLiteral("Switched to Light Mode"),
                    ThemeProvider::ThemeMode::light},
            {ThemeProvider::ThemeMode::system, false, QStringLiteral("Switched to Dark Mode"),
                    ThemeProvider::ThemeMode::dark},
            {ThemeProvider::ThemeMode::light, false, QStringLiteral("Switched to Dark Mode"),
                    ThemeProvider::ThemeMode::dark},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.message.toStdString());
        run(theme.setThemeMode(c.stored));
        // A fresh state per case, so its dark flag is read from the provider's mode at the moment
        // of binding.
        SettingsScreenState fresh;
        QSignalSpy freshMessages(&fresh, &ScreenState::message);
        fresh.setThemeProvider(&theme);
        EXPECT_EQ(fresh.isDarkMode(), c.darkAtStart);
        fresh.toggleTheme();
        EXPECT_EQ(theme.themeMode(), c.after);
        EXPECT_EQ(fresh.isDarkMode(), c.after == ThemeProvider::ThemeMode::dark);
        ASSERT_EQ(freshMessages.size(), 1);
        EXPECT_EQ(freshMessages.at(0).at(0).toString(), c.message);
        EXPECT_EQ(freshMessages.at(0).at(1).value<Kind>(), Kind::Success);
        EXPECT_EQ(freshMessages.at(0).at(2).toInt(), 2000);
    }
}

// Chat and voice addresses accept empty text or https. Plain http is allowed only to the loopback
// hosts listed. Other schemes, hosts on the local network and text without a scheme are refused.
// The sound server takes a bare local host name, not a URL. addressProblem returns empty text when
// it accepts.
TEST(OutsideServicesSettings, AddressesMayUsePlainHttpOnlyToThisComputer)
{
    struct Case {
        Address address;
        const char *text;
        bool accepted;
    };
    const Case cases[] = {
            {Address::chat, "", true},
            {Address::chat, "https://api.openai.com", true},
            {Address::chat, "http://127.0.0.1:8080", true},
            {Address::chat, "http://localhost:11434/", true},
            {Address::chat, "http://[::1]:9000", true},
            {Address::chat, "http://api.openai.com", false},
            {Address::chat, "http://192.168.1.5:8080", false},
            {Address::chat, "ftp://127.0.0.1", false},
            {Address::chat, "api.openai.com", false},
            {Address::voice, "https://api.elevenlabs.io", true},
            {Address::voice, "http://10.0.0.2", false},
            {Address::soundServer, "127.0.0.1", true},
            {Address::soundServer, "localhost", true},
            {Address::soundServer, "192.168.1.20", false},
            {Address::soundServer, "http://127.0.0.1", false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(OutsideServicesSettings::addressProblem(c.address, QString::fromLatin1(c.text)).isEmpty(),
                c.accepted);
    }
}

// Saving trims the key, stores it only in the secure store and emits one change signal. The key
// then counts as set. An empty key removes it. A refused write is reported as an error with the
// keyring's reason and leaves the key unset.
TEST_F(SettingsFixture, KeysGoOnlyToTheSecureStoreAndAreNeverShownBack)
{
    QSignalSpy chatKeyChanges(&outside, &OutsideServicesSettings::chatKeyChanged);
    EXPECT_FALSE(outside.chatKeySet());
    state.saveKey(QStringLiteral("chat"), QStringLiteral("  sk-secret  "));
    EXPECT_EQ(std::get<0>(nextMessage()), QStringLiteral("Chat model key saved"));
    EXPECT_TRUE(outside.chatKeySet());
    EXPECT_FALSE(outside.voiceKeySet());
    EXPECT_EQ(secrets.values.value(QStringLiteral("openai_api_key")), QStringLiteral("sk-secret"));
    EXPECT_EQ(chatKeyChanges.size(), 1);
    // Scans every preference entry to show that the secret text never reached the plain store.
    for (const QString &key : store.keys())
        EXPECT_FALSE(store.value(key) == PreferenceValue(QStringLiteral("sk-secret"))) << key.toStdString();

    state.saveKey(QStringLiteral("chat"), QString());
    EXPECT_EQ(std::get<0>(nextMessage()), QStringLiteral("Chat model key removed"));
    EXPECT_FALSE(outside.chatKeySet());

    secrets.failWrites = true;
    state.saveKey(QStringLiteral("voice"), QStringLiteral("el-key"));
    const auto [text, kind, duration] = nextMessage();
    EXPECT_EQ(text, QStringLiteral("Could not save the voice synthesis key: the keyring refused the write"));
    EXPECT_EQ(kind, Kind::Error);
    EXPECT_FALSE(outside.voiceKeySet());
}

// A refused sound server address writes nothing under its key. An accepted chat address is stored.
// Saving empty text restores the default by removing the stored key rather than storing empty
// text.
TEST_F(SettingsFixture, RefusedAddressStoresNothing)
{
    state.saveAddress(QStringLiteral("soundServer"), QStringLiteral("192.168.1.20"));
    EXPECT_EQ(std::get<1>(nextMessage()), Kind::Error);
    EXPECT_FALSE(store.contains(QStringLiteral("pi_server_host")));

    state.saveAddress(QStringLiteral("chat"), QStringLiteral("http://127.0.0.1:8080"));
    EXPECT_EQ(std::get<0>(nextMessage()), QStringLiteral("Address saved"));
    EXPECT_EQ(outside.chatAddress(), QStringLiteral("http://127.0.0.1:8080"));
    state.saveAddress(QStringLiteral("chat"), QString());
    EXPECT_EQ(std::get<0>(nextMessage()), QStringLiteral("Default address restored"));
    EXPECT_FALSE(store.contains(QStringLiteral("openai_api_base_url")));
}

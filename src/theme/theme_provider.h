#pragma once

// The user's choice of look (light or dark) and text size, kept in the preference store.
// The application draws with currentTheme and animates to the new one on every change.
// Text also follows the desktop's font size: a desktop font above the usual 11 pt scales the
// text theme up in proportion (a smaller one never shrinks it), and a change there notifies.

#include "core/observable.h"
#include "theme/app_theme.h"

#include <QCoroTask>
#include <QtQmlIntegration>

namespace vovedi {

class PreferenceStore;

class ThemeProvider : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(ThemeMode themeMode READ themeMode NOTIFY changed)
    Q_PROPERTY(double fontScale READ fontScale NOTIFY changed)
    Q_PROPERTY(double textScale READ textScale NOTIFY changed)
    Q_PROPERTY(vovedi::ThemeData currentTheme READ currentTheme NOTIFY changed)
public:
    enum class ThemeMode { system = 0, light = 1, dark = 2 };
    Q_ENUM(ThemeMode)

    static constexpr auto kThemeModeKey = "theme_mode";
    static constexpr auto kFontScaleKey = "font_scale";

    explicit ThemeProvider(PreferenceStore &store, QObject *parent = nullptr);

    [[nodiscard]] ThemeMode themeMode() const { return m_themeMode; }
    [[nodiscard]] double fontScale() const { return m_fontScale; }
    // How much larger than drawn every text is: the user's text size times the desktop's.
    [[nodiscard]] double textScale() const { return m_fontScale * desktopFontScale(); }
    // The desktop's share of the text size: its font's point size over 11, at least 1.
    [[nodiscard]] static double desktopFontScale();
    [[nodiscard]] ThemeData currentTheme() const;

    Q_INVOKABLE void toggleTheme();
    QCoro::Task<void> setThemeMode(ThemeMode mode);

protected:
    // Notices a change of the desktop's font (the application font).
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void _loadPreferences();

    PreferenceStore &m_store;
    ThemeMode m_themeMode = ThemeMode::light;
    double m_fontScale = 1.0;
};

} // namespace vovedi

#pragma once

// The user's choice of look (light or dark) and text size, kept in the preference store.
// The application draws with currentTheme and animates to the new one on every change.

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
    Q_PROPERTY(vovedi::ThemeData currentTheme READ currentTheme NOTIFY changed)
public:
    enum class ThemeMode { system = 0, light = 1, dark = 2 };
    Q_ENUM(ThemeMode)

    static constexpr auto kThemeModeKey = "theme_mode";
    static constexpr auto kFontScaleKey = "font_scale";

    explicit ThemeProvider(PreferenceStore &store, QObject *parent = nullptr);

    [[nodiscard]] ThemeMode themeMode() const { return m_themeMode; }
    [[nodiscard]] double fontScale() const { return m_fontScale; }
    [[nodiscard]] ThemeData currentTheme() const;

    Q_INVOKABLE void toggleTheme();
    QCoro::Task<void> setThemeMode(ThemeMode mode);

private:
    void _loadPreferences();

    PreferenceStore &m_store;
    ThemeMode m_themeMode = ThemeMode::light;
    double m_fontScale = 1.0;
};

} // namespace vovedi

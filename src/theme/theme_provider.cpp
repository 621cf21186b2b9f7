#include "theme/theme_provider.h"

#include "core/logging.h"
#include "core/preference_store.h"

#include <algorithm>

namespace vovedi {

ThemeProvider::ThemeProvider(PreferenceStore &store, QObject *parent) : Observable(parent), m_store(store)
{
    _loadPreferences();
}

void ThemeProvider::_loadPreferences()
{
    try {
        const qint64 storedMode = m_store.getInt(QLatin1String(kThemeModeKey)).value_or(1);
        const double storedScale = m_store.getDouble(QLatin1String(kFontScaleKey)).value_or(1.0);
        m_themeMode = static_cast<ThemeMode>(std::clamp<qint64>(storedMode, 0, 2));
        // NaN fails every comparison, so it would pass clamp untouched.
        m_fontScale = std::isnan(storedScale) ? 1.0 : std::clamp(storedScale, 0.5, 2.0);
    } catch (const std::exception &error) {
        qCWarning(lcTheme).noquote() << QStringLiteral("Error loading theme preferences: ")
                        + QString::fromUtf8(error.what());
    }
    notifyListeners();
}

ThemeData ThemeProvider::currentTheme() const
{
    ThemeData theme = m_themeMode == ThemeMode::dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    for (TextStyle *style : theme.textStyles())
        style->size *= m_fontScale;
    return theme;
}

void ThemeProvider::toggleTheme()
{
    setThemeMode(m_themeMode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

QCoro::Task<void> ThemeProvider::setThemeMode(ThemeMode mode)
{
    if (mode == m_themeMode)
        co_return;
    m_themeMode = mode;
    notifyListeners();
    try {
        co_await m_store.setInt(QLatin1String(kThemeModeKey), static_cast<qint64>(mode));
    } catch (const std::exception &error) {
        qCWarning(lcTheme).noquote() << QStringLiteral("Error saving theme preference: ")
                        + QString::fromUtf8(error.what());
    }
}

} // namespace vovedi

/*
 * Holds the theme mode and the user's font scale, loads and clamps both from the preference store
 * when constructed, and notifies listeners when either one or the application font changes.
 * currentTheme starts from the light or dark base theme and multiplies each text style's size by
 * textScale. setThemeMode updates memory and notifies first, then writes to the store, and only
 * logs if the write throws.
 */
#include "theme/theme_provider.h"

#include "core/logging.h"
#include "core/preference_store.h"

#include <QGuiApplication>

#include <algorithm>

namespace vovedi {

namespace {

// The desktop font our type scale is drawn for (GNOME's default; KDE's is 10 pt).
constexpr double kUsualDesktopPointSize = 11.0;

} // namespace

ThemeProvider::ThemeProvider(PreferenceStore &store, QObject *parent) : Observable(parent), m_store(store)
{
    _loadPreferences();
    // qGuiApp is usable only when the instance is a QGuiApplication; under a core-only
    // application, or with none, font changes go unnoticed.
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) != nullptr)
        qGuiApp->installEventFilter(this);
}

bool ThemeProvider::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == qGuiApp && event->type() == QEvent::ApplicationFontChange)
        notifyListeners();
    return Observable::eventFilter(watched, event);
}

double ThemeProvider::desktopFontScale()
{
    if (qobject_cast<QGuiApplication *>(QCoreApplication::instance()) == nullptr)
        return 1.0;
    // For example, 16 pt gives 16/11 ≈ 1.45, 9 pt gives 0.82 and is raised to 1.0, and 40 pt is
    // capped at 3.0.
    const double points = QGuiApplication::font().pointSizeF();
    // A font set in pixels has no point size (-1): leave the text theme as drawn.
    return points > 0 ? std::clamp(points / kUsualDesktopPointSize, 1.0, 3.0) : 1.0;
}

void ThemeProvider::_loadPreferences()
{
    try {
        // Both reads finish before either field is set, so if one throws, both keep their
        // defaults. A missing mode means light (1).
        const qint64 storedMode = m_store.getInt(QLatin1String(kThemeModeKey)).value_or(1);
        const double storedScale = m_store.getDouble(QLatin1String(kFontScaleKey)).value_or(1.0);
        // A stored mode out of range is pinned to an end: 7 becomes dark (2) and -1 becomes system
        // (0).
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
    // Only dark selects the dark theme; system and light both give the light one.
    ThemeData theme = m_themeMode == ThemeMode::dark ? AppTheme::darkTheme() : AppTheme::lightTheme();
    const double scale = textScale();
    for (TextStyle *style : theme.textStyles())
        style->size *= scale;
    return theme;
}

void ThemeProvider::toggleTheme()
{
    // From system the toggle goes to dark, since only dark toggles to light.
    setThemeMode(m_themeMode == ThemeMode::dark ? ThemeMode::light : ThemeMode::dark);
}

QCoro::Task<void> ThemeProvider::setThemeMode(ThemeMode mode)
{
    if (mode == m_themeMode)
        co_return;
    m_themeMode = mode;
    // Listeners hear the change before the save, and a failed save leaves the new mode in memory.
    notifyListeners();
    try {
        co_await m_store.setInt(QLatin1String(kThemeModeKey), static_cast<qint64>(mode));
    } catch (const std::exception &error) {
        qCWarning(lcTheme).noquote() << QStringLiteral("Error saving theme preference: ")
                        + QString::fromUtf8(error.what());
    }
}

} // namespace vovedi

/*
 * Decides where the window opens and keeps the rectangle it closes with in the preference store as
 * JSON text. initialGeometry() reads the stored rectangle through stored(), collects every
 * screen's available area with the primary screen first, and hands both to the static place().
 * place() either fits the stored rectangle into the screen that holds its centre or centres a
 * preferred-size window on the primary screen. remember() writes the closing geometry back, and
 * m_lastStored, filled by initialGeometry(), lets it skip a write when nothing moved.
 */
#include "app/window_placement.h"

#include "core/logging.h"

#include <QGuiApplication>
#include <QScreen>

#include <nlohmann/json.hpp>

#include <algorithm>

namespace vovedi {
namespace {

// Inside `area`: no larger than it (but never below the minimum), moved in where it sticks out.
QRect fitInto(QRect window, const QRect &area)
{
    // The window is shrunk to the area first and then grown to the minimum, so on an area smaller
    // than 360x560 it stays bigger than the area. Example: 2000x1000 into 1920x1040 gives
    // 1920x1000.
    window.setSize(window.size().boundedTo(area.size()).expandedTo(WindowPlacement::kMinimumSize));
    // The max keeps the upper clamp bound at or above area.left() even when the window is wider
    // than the area. Example: left 0, width 300, window 360 gives -60, raised to 0, so the window
    // is pinned to the left edge.
    const int maxLeft = std::max(area.left(), area.left() + area.width() - window.width());
    const int maxTop = std::max(area.top(), area.top() + area.height() - window.height());
    window.moveTo(std::clamp(window.left(), area.left(), maxLeft), std::clamp(window.top(), area.top(), maxTop));
    return window;
}

std::optional<QRect> parseGeometry(const QString &text)
{
    // A malformed text, a missing key or a non-integer value throws here; stored() catches all of
    // them.
    const auto json = nlohmann::ordered_json::parse(text.toStdString());
    QRect rect(json.at("x").get<int>(), json.at("y").get<int>(), json.at("width").get<int>(),
            json.at("height").get<int>());
    // A zero or negative size is treated like damaged text, so it is quarantined rather than
    // placed.
    if (rect.width() <= 0 || rect.height() <= 0)
        throw std::invalid_argument("the stored window has no size");
    return rect;
}

} // namespace

WindowPlacement::WindowPlacement(PreferenceStore &store, QObject *parent) : QObject(parent), m_store(store)
{
}

QRect WindowPlacement::place(const std::optional<QRect> &stored, const QList<QRect> &screens)
{
    if (screens.isEmpty())
        return QRect(QPoint(0, 0), stored ? stored->size() : kPreferredSize).normalized();
    if (stored) {
        // Where the screen it was left on is still there; else (a monitor unplugged) the
        // window opens afresh on the primary screen.
        const QPoint centre = stored->center();
        // The first area holding the centre wins, so where screens overlap the primary screen is
        // chosen.
        for (const QRect &area : screens)
            if (area.contains(centre))
                return fitInto(*stored, area);
    }
    const QRect &primary = screens.first();
    // Example: a 1280x720 primary gives 1200x640 of room, so the window becomes 1024x640, centred.
    const QSize room = primary.size() - QSize(2 * kScreenMargin, 2 * kScreenMargin);
    QRect window(QPoint(0, 0), kPreferredSize.boundedTo(room).expandedTo(kMinimumSize));
    window.moveCenter(primary.center());
    return fitInto(window, primary);
}

std::optional<QRect> WindowPlacement::stored()
{
    try {
        const std::optional<QString> text = m_store.getString(QString::fromLatin1(kKey));
        if (!text)
            return std::nullopt;
        return parseGeometry(*text);
    } catch (const std::exception &error) {
        // Kept aside, not overwritten by the next close.
        m_store.quarantine(QString::fromLatin1(kKey), QString::fromUtf8(error.what()));
        qCWarning(lcApp).noquote() << QStringLiteral("Error loading the window geometry: ")
                        + QString::fromUtf8(error.what());
        return std::nullopt;
    }
}

QRect WindowPlacement::initialGeometry()
{
    // Kept so that remember() can skip the write when the window closes where it opened.
    m_lastStored = stored();
    QList<QRect> screens;
    // The primary screen goes first because place() falls back to the first entry.
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screens.append(primary->availableGeometry());
    for (QScreen *screen : QGuiApplication::screens())
        if (screen != QGuiApplication::primaryScreen())
            screens.append(screen->availableGeometry());
    return place(m_lastStored, screens);
}

void WindowPlacement::remember(const QRect &geometry)
{
    // An empty or invalid rectangle, or one equal to the last read or written, writes nothing.
    if (!geometry.isValid() || geometry == m_lastStored)
        return;
    m_lastStored = geometry;
    nlohmann::ordered_json json;
    json["x"] = geometry.x();
    json["y"] = geometry.y();
    json["width"] = geometry.width();
    json["height"] = geometry.height();
    m_store.setString(QString::fromLatin1(kKey), QString::fromStdString(json.dump()));
}

} // namespace vovedi

#pragma once

// Where the window opens: where the user left it, when that still fits a screen, else at a
// desktop size centred on the primary screen. Kept in the preference store under
// "window_geometry" as {"x","y","width","height"}.

#include "core/preference_store.h"

#include <QList>
#include <QObject>
#include <QRect>
#include <QtQmlIntegration>

#include <optional>

namespace vovedi {

class WindowPlacement : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QSize minimumSize READ minimumSize CONSTANT)
public:
    static constexpr auto kKey = "window_geometry";
    // Narrow enough for half a laptop screen; every screen stays usable at this size.
    static constexpr QSize kMinimumSize {360, 560};
    // A roomy desktop window, shrunk to fit smaller screens.
    static constexpr QSize kPreferredSize {1024, 768};
    // Room left around a window that had to be fitted (window frame, panels).
    static constexpr int kScreenMargin = 40;

    explicit WindowPlacement(PreferenceStore &store, QObject *parent = nullptr);

    [[nodiscard]] QSize minimumSize() const { return kMinimumSize; }

    // The geometry to open at, from what was stored and the screens' available areas (the
    // primary screen first).
    [[nodiscard]] static QRect place(const std::optional<QRect> &stored, const QList<QRect> &screens);

    // place() for the stored geometry and the screens of this desktop.
    [[nodiscard]] Q_INVOKABLE QRect initialGeometry();
    // Stores the geometry the window closes with.
    Q_INVOKABLE void remember(const QRect &geometry);

    // The stored geometry; nothing when absent or unreadable (which is quarantined).
    [[nodiscard]] std::optional<QRect> stored();

private:
    PreferenceStore &m_store;
    std::optional<QRect> m_lastStored;
};

} // namespace vovedi

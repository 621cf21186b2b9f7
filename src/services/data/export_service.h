#pragma once

// Export of the user's data from the running window: the preference store's pending writes
// are flushed here, then the export runs on a worker thread while the window goes on.

#include "core/observable.h"
#include "core/preference_store.h"
#include "platform/app_paths.h"

#include <QFutureWatcher>
#include <QUrl>
#include <QtQmlIntegration>

namespace vovedi {

class ExportService : public Observable {
    Q_OBJECT
    QML_ANONYMOUS
    // An export is being written.
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
public:
    ExportService(AppPaths paths, PreferenceStore &store, QObject *parent = nullptr);
    // Waits for an export being written.
    ~ExportService() override;

    [[nodiscard]] bool busy() const { return m_busy; }

    // Writes every store to `file` (a local file: a JSON document, or with audio a zip that
    // also holds the memos' recordings); exported() or exportFailed() tells how it went.
    Q_INVOKABLE void exportTo(const QUrl &file, bool withAudio);

Q_SIGNALS:
    void exported(const QString &file);
    void exportFailed(const QString &error);

private:
    AppPaths m_paths;
    PreferenceStore &m_store;
    bool m_busy = false;
    QFutureWatcher<QString> m_running;
};

} // namespace vovedi

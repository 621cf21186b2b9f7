/*
 * Runs an export for the window without blocking it. exportTo flushes the preference store, marks
 * the service busy and hands exportData to QtConcurrent. The watcher's finished handler runs back
 * on this object's thread: it clears busy and reports the worker's returned text, where empty
 * means success and anything else is the message for the user.
 */
#include "services/data/export_service.h"

#include "services/data/data_export.h"

#include <QtConcurrent/QtConcurrentRun>

namespace vovedi {

using namespace Qt::StringLiterals;

ExportService::ExportService(AppPaths paths, PreferenceStore &store, QObject *parent)
    : Observable(parent), m_paths(std::move(paths)), m_store(store)
{
}

ExportService::~ExportService()
{
    // Blocks until a running export has returned, so the watcher and its result are not destroyed
    // while the worker still runs.
    m_running.waitForFinished();
}

void ExportService::exportTo(const QUrl &file, bool withAudio)
{
    // A second request while one is running is dropped without any signal.
    if (m_busy)
        return;
    if (!file.isLocalFile() || file.toLocalFile().isEmpty()) {
        Q_EMIT exportFailed(u"choose a file on this computer"_s);
        return;
    }
    const QString path = file.toLocalFile();
    m_store.flush(); // the latest writes into the file the export reads
    m_busy = true;
    notifyListeners();
    // Drops the handler an earlier export connected, so each finish is reported once, with this
    // call's path.
    m_running.disconnect(this);
    connect(&m_running, &QFutureWatcher<QString>::finished, this, [this, path] {
        m_busy = false;
        notifyListeners();
        const QString error = m_running.result();
        if (error.isEmpty())
            Q_EMIT exported(path);
        else
            Q_EMIT exportFailed(error);
    });
    const AppPaths paths = m_paths;
    m_running.setFuture(QtConcurrent::run([paths, path, withAudio] {
        try {
            (void)data::exportData(paths, path, {withAudio});
            return QString();
        } catch (const data::DataError &error) {
            return error.message();
        } catch (const std::exception &error) {
            return QString::fromUtf8(error.what());
        }
    }));
}

} // namespace vovedi

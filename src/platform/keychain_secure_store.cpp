#include "platform/keychain_secure_store.h"

#include <QCoroSignal>
#include <QPointer>

#include <qt6keychain/keychain.h>

#include <memory>

namespace vovedi {
namespace {

// A job is released once control is back in the event loop: the coroutine that awaits it
// may finish inside the job's own finished() signal.
struct DeleteLater {
    void operator()(QObject *object) const { object->deleteLater(); }
};
template<typename Job> using JobHandle = std::unique_ptr<Job, DeleteLater>;

template<typename Job> JobHandle<Job> makeJob(const QString &service, const QString &key)
{
    JobHandle<Job> job(new Job(service));
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->setKey(key);
    return job;
}

// QtKeychain reports a missing Secret Service as OtherError, other back-ends as
// NoBackendAvailable: both mean that nothing answered.
void throwOnError(const QKeychain::Job &job, const char *action)
{
    const QString text = QStringLiteral("keychain %1 failed (%2): %3")
                                 .arg(QLatin1String(action))
                                 .arg(static_cast<int>(job.error()))
                                 .arg(job.errorString());
    switch (job.error()) {
    case QKeychain::NoError:
        return;
    case QKeychain::NoBackendAvailable:
    case QKeychain::OtherError:
        throw SecureStoreUnavailable(text.toStdString());
    default:
        throw SecureStoreError(text.toStdString());
    }
}

} // namespace

KeychainSecureStore::KeychainSecureStore(QString serviceName) : m_serviceName(std::move(serviceName))
{
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(m_serviceName, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    throwOnError(*job, "read");
    co_return job->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(m_serviceName, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    throwOnError(*job, "write");
}

} // namespace vovedi

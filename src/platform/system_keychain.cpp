#include "platform/system_keychain.h"

#include <QCoroSignal>
#include <QDBusConnection>
#include <QDBusConnectionInterface>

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

const QString kSecretService = QStringLiteral("org.freedesktop.secrets");

// Whether the session bus has a Secret Service, running or ready to be started.
bool secretServiceReachable()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (bus.interface()->isServiceRegistered(kSecretService).value())
        return true;
    return bus.interface()->activatableServiceNames().value().contains(kSecretService);
}

// QtKeychain reports most Secret Service failures as OtherError: a missing service, a
// missing collection and a cancelled prompt alike. Only the first two mean that the secrets
// must live elsewhere; anything else is the keychain's answer and is reported as a failure.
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
        throw SecureStoreUnavailable(text.toStdString());
    case QKeychain::OtherError:
        if (SystemKeychain::meansNoKeychain(job.errorString()) || !secretServiceReachable())
            throw SecureStoreUnavailable(text.toStdString());
        throw SecureStoreError(text.toStdString());
    default:
        throw SecureStoreError(text.toStdString());
    }
}

} // namespace

bool SystemKeychain::meansNoKeychain(const QString &errorText)
{
    // "Object does not exist at path “/org/freedesktop/secrets/collection/login”": the
    // default collection the entry would be created in is not there.
    if (errorText.contains(QLatin1String("does not exist at path"))
            && errorText.contains(QLatin1String("/org/freedesktop/secrets/collection/")))
        return true;
    // "The name org.freedesktop.secrets was not provided by any .service files"
    return errorText.contains(kSecretService) && errorText.contains(QLatin1String("not provided"));
}

QCoro::Task<std::optional<QString>> SystemKeychain::read(QString service, QString key)
{
    auto job = makeJob<QKeychain::ReadPasswordJob>(service, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return std::nullopt;
    throwOnError(*job, "read");
    co_return job->textData();
}

QCoro::Task<void> SystemKeychain::write(QString service, QString key, QString value)
{
    auto job = makeJob<QKeychain::WritePasswordJob>(service, key);
    job->setTextData(value);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    throwOnError(*job, "write");
}

QCoro::Task<void> SystemKeychain::remove(QString service, QString key)
{
    auto job = makeJob<QKeychain::DeletePasswordJob>(service, key);
    job->start();
    co_await qCoro(job.get(), &QKeychain::Job::finished);
    if (job->error() == QKeychain::EntryNotFound)
        co_return;
    throwOnError(*job, "remove");
}

} // namespace vovedi

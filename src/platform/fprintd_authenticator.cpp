/*
 * Checks the user's fingerprint through fprintd on the D-Bus system bus. The probes ask the
 * manager for the default reader, then ask that device for the current user's enrolled fingers.
 * authenticate runs both checks and then verify. verify learns the owner of fprintd's bus name and
 * listens for VerifyStatus signals from that owner only. It claims the reader, starts verification
 * and opens the prompt, then waits for a final status or a cancel. It always stops and releases
 * the reader before mapping the outcome to true, false or a BiometricError.
 */
#include "platform/fprintd_authenticator.h"

#include "core/logging.h"

#include <QCoroDBusPendingCall>
#include <QCoroSignal>
#include <QDBusObjectPath>
#include <QDBusPendingCall>
#include <QPointer>

#include <exception>

namespace vovedi {
namespace {

const QString kManagerPath = QStringLiteral("/net/reactivated/Fprint/Manager");
const QString kManagerInterface = QStringLiteral("net.reactivated.Fprint.Manager");
const QString kDeviceInterface = QStringLiteral("net.reactivated.Fprint.Device");
const QString kErrorPrefix = QStringLiteral("net.reactivated.Fprint.Error.");
// Probes and cleanup calls wait up to 5 s; Claim and VerifyStart wait up to 10 s.
constexpr int kProbeTimeoutMs = 5000;
constexpr int kClaimTimeoutMs = 10000;

// The current user, as fprintd understands an empty user name.
const QString kCurrentUser;

// One call argument. (g++ 12 cannot keep a braced list alive across a co_await.)
QVariantList argument(const QVariant &value)
{
    QVariantList arguments;
    arguments.push_back(value);
    return arguments;
}

bool isFprintdError(const QDBusMessage &reply, const char *name)
{
    // Matches one fprintd error by the last part of its name, such as "NoEnrolledPrints".
    return reply.type() == QDBusMessage::ErrorMessage
            && reply.errorName() == kErrorPrefix + QLatin1String(name);
}

// fprintd's errors become platform errors named by their last part ("AlreadyInUse"); a
// missing fprintd or reader is "NotAvailable".
[[noreturn]] void throwReplyError(const QDBusMessage &reply)
{
    const QString name = reply.errorName();
    if (name == QLatin1String("org.freedesktop.DBus.Error.ServiceUnknown")
            || name == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner")
            || name == kErrorPrefix + QLatin1String("NoSuchDevice"))
        throw BiometricError(QStringLiteral("NotAvailable"), reply.errorMessage());
    if (name == kErrorPrefix + QLatin1String("NoEnrolledPrints"))
        throw BiometricError(QStringLiteral("NotEnrolled"), reply.errorMessage());
    // "net.reactivated.Fprint.Error.AlreadyInUse" becomes "AlreadyInUse". An error name outside
    // fprintd's prefix is kept whole.
    const QString code = name.startsWith(kErrorPrefix) ? name.mid(kErrorPrefix.size()) : name;
    throw BiometricError(code, reply.errorMessage());
}

void throwOnError(const QDBusMessage &reply)
{
    if (reply.type() == QDBusMessage::ErrorMessage)
        throwReplyError(reply);
}

// Collects the VerifyStatus answers of one verification. Only signals sent by the current
// owner of fprintd's bus name count: anyone on the bus can emit a signal with that name.
class VerifyListener : public QObject {
    Q_OBJECT
public:
    enum class Outcome { pending, match, noMatch, cancelled, disconnected, failed };

    VerifyListener(QString owner, BiometricPrompt &prompt) : m_owner(std::move(owner)), m_prompt(prompt)
    {
        // A cancel from the prompt ends the wait like a final status does.
        connect(&prompt, &BiometricPrompt::cancelRequested, this, [this] { finish(Outcome::cancelled); });
    }

    [[nodiscard]] Outcome outcome() const { return m_outcome; }
    [[nodiscard]] const QString &lastStatus() const { return m_lastStatus; }

public Q_SLOTS:
    void onVerifyStatus(const QDBusMessage &message)
    {
        // A signal needs two arguments, the result and the done flag; anything shorter, or sent by
        // another sender, is ignored.
        if (message.service() != m_owner || message.arguments().size() < 2)
            return;
        const QString result = message.arguments().at(0).toString();
        const bool done = message.arguments().at(1).toBool();
        m_lastStatus = result;
        if (result == QLatin1String("verify-match"))
            finish(Outcome::match);
        else if (result == QLatin1String("verify-no-match"))
            finish(Outcome::noMatch);
        else if (result == QLatin1String("verify-disconnected"))
            finish(Outcome::disconnected);
        else if (result == QLatin1String("verify-retry-scan"))
            m_prompt.setHint(QStringLiteral("Try again: touch the fingerprint reader"));
        else if (result == QLatin1String("verify-swipe-too-short"))
            m_prompt.setHint(QStringLiteral("The swipe was too short: try again"));
        else if (result == QLatin1String("verify-finger-not-centered"))
            m_prompt.setHint(QStringLiteral("Centre your finger on the reader and try again"));
        else if (result == QLatin1String("verify-remove-and-retry"))
            m_prompt.setHint(QStringLiteral("Lift your finger and try again"));
        else if (done)
            finish(Outcome::failed);
    }

Q_SIGNALS:
    void finished();

private:
    void finish(Outcome outcome)
    {
        // The first outcome wins. Later signals or a cancel neither change it nor emit finished
        // again.
        if (m_outcome != Outcome::pending)
            return;
        m_outcome = outcome;
        Q_EMIT finished();
    }

    QString m_owner;
    BiometricPrompt &m_prompt;
    Outcome m_outcome = Outcome::pending;
    QString m_lastStatus;
};

} // namespace

FprintdAuthenticator::FprintdAuthenticator(QDBusConnection bus) : m_bus(std::move(bus))
{
}

QCoro::Task<QDBusMessage> FprintdAuthenticator::call(
        QString path, QString interface, QString method, QVariantList arguments, int timeoutMs)
{
    // A missing bus is reported as ServiceUnknown, so throwReplyError maps it to NotAvailable just
    // like a missing daemon.
    if (!m_bus.isConnected())
        co_return QDBusMessage::createError(QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                QStringLiteral("The system bus is not reachable"));
    QDBusMessage message
            = QDBusMessage::createMethodCall(QString::fromLatin1(kService), path, interface, method);
    message.setArguments(arguments);
    // D-Bus errors come back as an error message rather than an exception; each caller decides
    // what they mean.
    const QDBusPendingCall pending = m_bus.asyncCall(message, timeoutMs);
    co_return co_await pending;
}

QCoro::Task<bool> FprintdAuthenticator::isDeviceSupported()
{
    const QDBusMessage reply = co_await call(
            kManagerPath, kManagerInterface, QStringLiteral("GetDevices"), {}, kProbeTimeoutMs);
    // Any successful reply counts as support, even one listing no devices.
    co_return reply.type() == QDBusMessage::ReplyMessage;
}

QCoro::Task<std::optional<QString>> FprintdAuthenticator::defaultDevice()
{
    const QDBusMessage reply = co_await call(
            kManagerPath, kManagerInterface, QStringLiteral("GetDefaultDevice"), {}, kProbeTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        co_return std::nullopt;
    // The reply's first argument is the default device's object path.
    co_return qvariant_cast<QDBusObjectPath>(reply.arguments().constFirst()).path();
}

QCoro::Task<bool> FprintdAuthenticator::canCheckBiometrics()
{
    co_return (co_await defaultDevice()).has_value();
}

QCoro::Task<QStringList> FprintdAuthenticator::enrolledFingers(QString device)
{
    const QDBusMessage reply = co_await call(device, kDeviceInterface, QStringLiteral("ListEnrolledFingers"),
            argument(kCurrentUser), kProbeTimeoutMs);
    // No enrolled prints is an empty list here, not an error. Any other fprintd error throws.
    if (isFprintdError(reply, "NoEnrolledPrints"))
        co_return QStringList();
    throwOnError(reply);
    co_return reply.arguments().value(0).toStringList();
}

QCoro::Task<QList<BiometricType>> FprintdAuthenticator::availableBiometrics()
{
    const std::optional<QString> device = co_await defaultDevice();
    if (!device)
        co_return QList<BiometricType>();
    const QStringList fingers = co_await enrolledFingers(*device);
    QList<BiometricType> kinds;
    // fprintd only reads fingerprints, so the list holds at most that one kind.
    if (!fingers.isEmpty())
        kinds.push_back(BiometricType::fingerprint);
    co_return kinds;
}

QCoro::Task<bool> FprintdAuthenticator::authenticate(QString localizedReason)
{
    const std::optional<QString> device = co_await defaultDevice();
    if (!device)
        throw BiometricError(
                QStringLiteral("NotAvailable"), QStringLiteral("No fingerprint reader was found"));
    if ((co_await enrolledFingers(*device)).isEmpty())
        throw BiometricError(QStringLiteral("NotEnrolled"), QStringLiteral("No fingerprints are enrolled"));
    co_return co_await verify(*device, localizedReason);
}

QCoro::Task<bool> FprintdAuthenticator::verify(QString device, QString localizedReason)
{
    QDBusMessage ownerCall = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("/org/freedesktop/DBus"), QStringLiteral("org.freedesktop.DBus"),
            QStringLiteral("GetNameOwner"));
    ownerCall.setArguments(argument(QString::fromLatin1(kService)));
    // Signals carry their sender's unique bus name, not the well-known one, so the owner is asked
    // for first and its failure aborts before the reader is touched.
    const QDBusMessage ownerReply = co_await m_bus.asyncCall(ownerCall, kProbeTimeoutMs);
    throwOnError(ownerReply);

    VerifyListener listener(ownerReply.arguments().value(0).toString(), prompt());
    // The listener is connected before Claim and VerifyStart, so no early status signal is missed.
    m_bus.connect(QString::fromLatin1(kService), device, kDeviceInterface, QStringLiteral("VerifyStatus"),
            &listener, SLOT(onVerifyStatus(QDBusMessage)));

    // If Claim fails, it throws here, while there is still nothing to release.
    throwOnError(co_await call(
            device, kDeviceInterface, QStringLiteral("Claim"), argument(kCurrentUser), kClaimTimeoutMs));

    // From here on the reader is ours: whatever happens, stop and release it.
    std::exception_ptr failure;
    bool verifying = false;
    try {
        // A VerifyStart failure is kept rather than thrown, so the release below still runs.
        throwOnError(co_await call(device, kDeviceInterface, QStringLiteral("VerifyStart"),
                argument(QStringLiteral("any")), kClaimTimeoutMs));
        verifying = true;
    } catch (...) {
        failure = std::current_exception();
    }
    if (verifying) {
        prompt().open(localizedReason, QString::fromLatin1(kTouchHint));
        // An outcome may already be set, by a quick signal or a cancel. Awaiting finished then
        // would never return, because finish emits only once.
        if (listener.outcome() == VerifyListener::Outcome::pending)
            co_await qCoro(&listener, &VerifyListener::finished);
        // The replies of VerifyStop and Release are discarded, so a cleanup error cannot hide the
        // verification's result.
        prompt().close();
        (void)co_await call(device, kDeviceInterface, QStringLiteral("VerifyStop"), {}, kProbeTimeoutMs);
    }
    (void)co_await call(device, kDeviceInterface, QStringLiteral("Release"), {}, kProbeTimeoutMs);
    // The bus connection must be removed before the local listener is destroyed at the end of this
    // coroutine.
    m_bus.disconnect(QString::fromLatin1(kService), device, kDeviceInterface, QStringLiteral("VerifyStatus"),
            &listener, SLOT(onVerifyStatus(QDBusMessage)));
    // The kept VerifyStart error surfaces only after the reader has been released.
    if (failure)
        std::rethrow_exception(failure);

    // Only match and no match are answers. A cancel becomes UserCancel and a disconnect becomes
    // NotAvailable.
    switch (listener.outcome()) {
    case VerifyListener::Outcome::match:
        co_return true;
    case VerifyListener::Outcome::noMatch:
        co_return false;
    case VerifyListener::Outcome::cancelled:
        throw BiometricError(QStringLiteral("UserCancel"));
    case VerifyListener::Outcome::disconnected:
        throw BiometricError(
                QStringLiteral("NotAvailable"), QStringLiteral("The fingerprint reader was disconnected"));
    case VerifyListener::Outcome::failed:
    // A failure, or an outcome still pending, falls through to an UnknownError that reports
    // fprintd's last status.
    case VerifyListener::Outcome::pending:
        break;
    }
    qCWarning(lcFprintd).noquote() << QStringLiteral("Fingerprint verification ended with ")
                    + listener.lastStatus();
    throw BiometricError(QStringLiteral("UnknownError"),
            QStringLiteral("The fingerprint reader reported %1").arg(listener.lastStatus()));
}

} // namespace vovedi

#include "fprintd_authenticator.moc"

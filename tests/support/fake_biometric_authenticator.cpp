/*
 * Answers the authenticator's calls from fields a test sets, and converts the kind list to and
 * from short names for QML. authenticate() counts each prompt, and for a "pending" outcome opens
 * the prompt and suspends until resolve() runs; finish() then turns the outcome text into a result
 * or an exception.
 */
#include "fake_biometric_authenticator.h"

#include <QCoroSignal>

namespace vovedi::test {
namespace {

const QList<BiometricType> kAllKinds {BiometricType::face, BiometricType::fingerprint, BiometricType::iris,
        BiometricType::strong, BiometricType::weak};

QString shortName(BiometricType type)
{
    return toString(type).section(QLatin1Char('.'), 1);
}

} // namespace

QCoro::Task<bool> FakeBiometricAuthenticator::authenticate(QString localizedReason)
{
    ++promptCount;
    lastReason = localizedReason;
    Q_EMIT prompted();
    if (outcome == QLatin1String("pending")) {
        prompt().open(localizedReason, QStringLiteral("Touch the fingerprint reader"));
        // Cancel resolves with "error:UserCancel"; the connection is dropped after the wait, so a
        // later Cancel cannot resolve a finished prompt.
        const auto cancel = connect(&prompt(), &BiometricPrompt::cancelRequested, this,
                [this] { resolve(QStringLiteral("error:UserCancel")); });
        co_await qCoro(this, &FakeBiometricAuthenticator::resolved);
        disconnect(cancel);
        prompt().close();
    }
    // Outcome is read after the wait, so the value given to resolve() decides the result.
    co_return finish(outcome);
}

void FakeBiometricAuthenticator::resolve(const QString &finalOutcome)
{
    outcome = finalOutcome;
    Q_EMIT resolved();
}

bool FakeBiometricAuthenticator::finish(const QString &result)
{
    if (result == QLatin1String("match"))
        return true;
    if (result.startsWith(QLatin1String("error:")))
        throw BiometricError(
                result.mid(6), errorMessage.isEmpty() ? std::nullopt : std::optional(errorMessage));
    if (result == QLatin1String("exception"))
        throw std::runtime_error("the reader stopped answering");
    return false;
}

QStringList FakeBiometricAuthenticator::kindNames() const
{
    QStringList names;
    for (BiometricType kind : kinds)
        names.push_back(shortName(kind));
    return names;
}

void FakeBiometricAuthenticator::setKindNames(const QStringList &names)
{
    kinds.clear();
    for (const QString &name : names)
        for (BiometricType kind : kAllKinds)
            if (shortName(kind) == name)
                kinds.push_back(kind);
}

} // namespace vovedi::test

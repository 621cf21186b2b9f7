/*
 * Gives the text forms of the biometric kinds and the message of BiometricError. It also moves the
 * prompt the window shows between its states, emitting changed after each change so its bound
 * properties are read again.
 */
#include "platform/biometric_authenticator.h"

#include <QStringList>

namespace vovedi {

QString toString(BiometricType type)
{
    switch (type) {
    case BiometricType::face:
        return QStringLiteral("BiometricType.face");
    case BiometricType::fingerprint:
        return QStringLiteral("BiometricType.fingerprint");
    case BiometricType::iris:
        return QStringLiteral("BiometricType.iris");
    case BiometricType::strong:
        return QStringLiteral("BiometricType.strong");
    case BiometricType::weak:
        return QStringLiteral("BiometricType.weak");
    }
    // Reached only for a value outside the enumerators, since every case returns.
    return QStringLiteral("BiometricType.unknown");
}

QString toString(const QList<BiometricType> &types)
{
    QStringList names;
    for (BiometricType type : types)
        names.push_back(toString(type));
    return QLatin1Char('[') + names.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// what() reads, for example, BiometricError(UserCancel, null) when no message is given.
BiometricError::BiometricError(QString code, std::optional<QString> message)
    : std::runtime_error(QStringLiteral("BiometricError(%1, %2)")
                                 .arg(code, message.value_or(QStringLiteral("null")))
                                 .toStdString()),
      m_code(std::move(code)),
      m_message(std::move(message))
{
}

void BiometricPrompt::open(const QString &reason, const QString &hint)
{
    // Emits changed even when reopened with the same reason and hint.
    m_active = true;
    m_reason = reason;
    m_hint = hint;
    Q_EMIT changed();
}

void BiometricPrompt::setHint(const QString &hint)
{
    if (hint == m_hint)
        return;
    m_hint = hint;
    Q_EMIT changed();
}

void BiometricPrompt::close()
{
    if (!m_active)
        return;
    m_active = false;
    Q_EMIT changed();
}

void BiometricPrompt::cancel()
{
    // Only asks; the prompt stays active until whoever runs the check calls close().
    if (m_active)
        Q_EMIT cancelRequested();
}

} // namespace vovedi

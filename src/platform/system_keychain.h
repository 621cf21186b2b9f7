#pragma once

// The keychain of the desktop session (the Secret Service on Linux) through QtKeychain.

#include "platform/keychain.h"

namespace vovedi {

class SystemKeychain final : public Keychain {
public:
    QCoro::Task<std::optional<QString>> read(QString service, QString key) override;
    QCoro::Task<void> write(QString service, QString key, QString value) override;
    QCoro::Task<void> remove(QString service, QString key) override;

    // Whether a failure QtKeychain reports as `OtherError` with this text means that no
    // keychain can hold secrets here (no service, no collection) rather than a refusal.
    [[nodiscard]] static bool meansNoKeychain(const QString &errorText);
};

} // namespace vovedi

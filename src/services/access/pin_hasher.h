#pragma once

// Turns a PIN into a salted Argon2id hash (libsodium's crypto_pwhash_str) and checks a PIN
// against such a hash. Both run on a worker thread: a hash with the interactive limits takes
// about a tenth of a second and 64 MiB.

#include <QCoroTask>
#include <QString>

#include <cstddef>

namespace vovedi {

class PinHasher {
public:
    struct Limits {
        unsigned long long opsLimit;
        std::size_t memLimit;

        // libsodium's interactive limits: what the application always uses.
        [[nodiscard]] static Limits interactive();
        // The smallest limits libsodium accepts, so that tests do not spend a tenth of a second
        // and 64 MiB on every PIN. Never for real PINs.
        [[nodiscard]] static Limits minimalForTestsOnly();
    };

    explicit PinHasher(Limits limits = Limits::interactive());

    [[nodiscard]] const Limits &limits() const { return m_limits; }

    // The encoded hash ("$argon2id$v=19$m=...") with a fresh random salt. Throws
    // std::runtime_error when libsodium cannot hash (out of memory).
    QCoro::Task<QString> hash(QString pin) const;
    // True when the PIN matches the encoded hash; false for a mismatch or a malformed hash.
    QCoro::Task<bool> verify(QString encodedHash, QString pin) const;

private:
    Limits m_limits;
};

} // namespace vovedi

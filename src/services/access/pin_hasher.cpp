/*
 * Hashes and checks PINs with libsodium's Argon2id, handing the work to a QtConcurrent pool thread
 * so the caller only awaits a future. Each call makes sure libsodium is initialised first, and the
 * PIN's UTF-8 copy is wiped once the libsodium call returns.
 */
#include "services/access/pin_hasher.h"

#include <QCoroFuture>
#include <QtConcurrent>

#include <sodium.h>

#include <stdexcept>

namespace vovedi {
namespace {

void ensureSodium()
{
    // A function-local static runs sodium_init() once, even across threads. A failure is
    // remembered, so every later call throws too.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

// The PIN's bytes, wiped when they are no longer needed.
class SecretBytes {
public:
    explicit SecretBytes(const QString &text) : m_bytes(text.toUtf8()) { }
    ~SecretBytes() { sodium_memzero(m_bytes.data(), static_cast<size_t>(m_bytes.size())); }
    SecretBytes(const SecretBytes &) = delete;
    SecretBytes &operator=(const SecretBytes &) = delete;

    [[nodiscard]] const char *data() const { return m_bytes.constData(); }
    [[nodiscard]] unsigned long long size() const { return static_cast<unsigned long long>(m_bytes.size()); }

private:
    QByteArray m_bytes;
};

// Runs on a pool thread; failures come back as an empty text rather than an exception, which
// QtConcurrent would hand over without its message.
QString hashNow(const QString &pin, PinHasher::Limits limits)
{
    const SecretBytes secret(pin);
    // Zeroed so the buffer starts empty; libsodium writes a NUL-terminated ASCII string that fits
    // this size.
    char encoded[crypto_pwhash_STRBYTES] = {};
    if (crypto_pwhash_str_alg(encoded, secret.data(), secret.size(), limits.opsLimit, limits.memLimit,
                crypto_pwhash_ALG_ARGON2ID13)
            != 0)
        return {};
    return QString::fromLatin1(encoded);
}

bool verifyNow(const QString &encodedHash, const QString &pin)
{
    const QByteArray hash = encodedHash.toLatin1();
    // Text as long as the buffer or longer cannot be one libsodium wrote, since its text and
    // terminator fit crypto_pwhash_STRBYTES, so it fails without reaching libsodium.
    if (hash.size() >= crypto_pwhash_STRBYTES)
        return false;
    const SecretBytes secret(pin);
    return crypto_pwhash_str_verify(hash.constData(), secret.data(), secret.size()) == 0;
}

} // namespace

PinHasher::Limits PinHasher::Limits::interactive()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

PinHasher::Limits PinHasher::Limits::minimalForTestsOnly()
{
    return {crypto_pwhash_OPSLIMIT_MIN, crypto_pwhash_MEMLIMIT_MIN};
}

PinHasher::PinHasher(Limits limits) : m_limits(limits)
{
}

QCoro::Task<QString> PinHasher::hash(QString pin) const
{
    ensureSodium();
    QString encoded = co_await QtConcurrent::run(&hashNow, std::move(pin), m_limits);
    if (encoded.isEmpty())
        throw std::runtime_error("the PIN could not be hashed (out of memory)");
    co_return encoded;
}

QCoro::Task<bool> PinHasher::verify(QString encodedHash, QString pin) const
{
    ensureSodium();
    co_return co_await QtConcurrent::run(&verifyNow, std::move(encodedHash), std::move(pin));
}

} // namespace vovedi

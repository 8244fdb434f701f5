/*
 * Creates and checks salted PBKDF2 password hashes, and makes random passwords. HashPassword packs
 * the scheme, iteration count, salt and hash into one text; VerifyPassword unpacks it and derives
 * the hash again with the same salt and count. MatchStoredPassword picks between that check and a
 * direct comparison for clear text, and tells the caller which one matched.
 */
#include "core/users/password_hash.h"

#include "platform/base/exception.h"

#include <QByteArray>
#include <QStringList>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace zentra {

namespace {

constexpr int kSaltBytes = 16;
// VerifyPassword also demands this length, so changing it makes existing hashes fail.
constexpr int kHashBytes = 32;
// Must keep the "pbkdf2-" beginning, by which MatchStoredPassword recognises a hash.
const QString kScheme = QStringLiteral("pbkdf2-sha256");

QByteArray derive(const QString& password, const QByteArray& salt, int iterations)
{
    const QByteArray secret = password.toUtf8();
    QByteArray hash(kHashBytes, '\0');
    if (PKCS5_PBKDF2_HMAC(secret.constData(), int(secret.size()),
                          reinterpret_cast<const unsigned char*>(salt.constData()), int(salt.size()), iterations,
                          EVP_sha256(), kHashBytes, reinterpret_cast<unsigned char*>(hash.data()))
        != 1)
        throw Exception(QStringLiteral("the password hash could not be computed"));
    return hash;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(bytes.data()), count) != 1)
        throw Exception(QStringLiteral("no random bytes for the password"));
    return bytes;
}

}  // namespace

QString HashPassword(const QString& password, int iterations)
{
    const QByteArray salt = randomBytes(kSaltBytes);
    // Base64 has no "$", so splitting gives back exactly these four parts. The count travels with
    // the hash, so a new count for later passwords leaves stored ones verifiable.
    return QStringList{kScheme, QString::number(iterations), QString::fromLatin1(salt.toBase64()),
                       QString::fromLatin1(derive(password, salt, iterations).toBase64())}
        .join(QLatin1Char('$'));
}

bool VerifyPassword(const QString& stored, const QString& password)
{
    const QStringList parts = stored.split(QLatin1Char('$'));
    if (parts.size() != 4 || parts[0] != kScheme)
        return false;
    bool ok = false;
    const int iterations = parts[1].toInt(&ok);
    if (!ok || iterations < 1)
        return false;
    const auto salt = QByteArray::fromBase64Encoding(parts[2].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    const auto hash = QByteArray::fromBase64Encoding(parts[3].toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!salt || !hash || salt.decoded.isEmpty() || hash.decoded.size() != kHashBytes)
        return false;
    const QByteArray again = derive(password, salt.decoded, iterations);
    // CRYPTO_memcmp takes the same time wherever the bytes differ; the length test above makes
    // reading kHashBytes valid.
    return CRYPTO_memcmp(again.constData(), hash.decoded.constData(), size_t(kHashBytes)) == 0;
}

StoredPasswordMatch MatchStoredPassword(const QString& stored, const QString& password)
{
    // Text with this prefix is never compared as clear text, so typing the stored hash itself does
    // not match.
    if (stored.startsWith(QStringLiteral("pbkdf2-")))
        return VerifyPassword(stored, password) ? StoredPasswordMatch::Hashed : StoredPasswordMatch::No;
    if (stored.isEmpty() || stored.size() != password.size())
        return StoredPasswordMatch::No;
    int difference = 0;  // every character compared, whatever differs first
    for (qsizetype i = 0; i < stored.size(); ++i)
        difference |= stored[i].unicode() ^ password[i].unicode();
    return difference == 0 ? StoredPasswordMatch::ClearText : StoredPasswordMatch::No;
}

QString RandomPassword(int length)
{
    // No 0/O, 1/l/I: the password is read off a terminal.
    static const char alphabet[] = "abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789";
    constexpr int size = int(sizeof(alphabet)) - 1;
    QString password;
    while (password.size() < length) {
        for (char byte : randomBytes(length)) {
            const int value = static_cast<unsigned char>(byte);
            // With 57 characters the limit is 256 - 28 = 228: bytes 228 to 255 are dropped and
            // each character has exactly four byte values. Dropped bytes can leave the password
            // short, hence the outer loop.
            if (value < 256 - 256 % size && password.size() < length)  // no modulo bias
                password.append(QLatin1Char(alphabet[value % size]));
        }
    }
    return password;
}

}  // namespace zentra

/*
 * Ties published files to the publisher's key: their hashes become a text, the text is signed, and
 * the receiver reads it back only through the signature. The publishing side must sign exactly the
 * bytes it publishes, because the check runs over the raw text. A VerifiedManifest exists only
 * when the signature held, so its release and hashes need no second check of the key. The caller
 * still has to ask for the release and for each file's hash. Failures are raised as
 * EManifestError, in places with OpenSSL's own reason.
 */
#include "admin/packages/package_manifest.h"

#include <QCryptographicHash>
#include <QFile>

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

#include <memory>

namespace zentra {

namespace {

using Key = std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)>;
using DigestContext = std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)>;
using Bio = std::unique_ptr<BIO, decltype(&BIO_free)>;

// Takes the oldest error of this thread's OpenSSL queue and drops the rest, so a later failure
// does not report a leftover of this one. An empty queue gives "refused".
QString openSslReason()
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (!code)
        return QStringLiteral("refused");
    char text[256];
    ERR_error_string_n(code, text, sizeof text);
    return QString::fromLatin1(text);
}

// An empty path raises the same error as an unreadable file, so an unset key setting stops the
// work here. At most 64 KB are read.
QByteArray readKeyFile(const QString& path, const QString& what)
{
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::ReadOnly))
        throw EManifestError(QStringLiteral("The %1 %2 cannot be read").arg(what, path));
    return file.read(64 * 1024);
}

Key loadKey(const QString& path, bool isPrivate)
{
    const QByteArray pem = readKeyFile(path, isPrivate ? QStringLiteral("signing key") : QStringLiteral("public key"));
    // The BIO reads from pem's own memory without a copy, so pem has to outlive it.
    Bio bio(BIO_new_mem_buf(pem.constData(), static_cast<int>(pem.size())), BIO_free);
    Key key(isPrivate ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr)
                      : PEM_read_bio_PUBKEY(bio.get(), nullptr, nullptr, nullptr),
            EVP_PKEY_free);
    if (!key)
        throw EManifestError(QStringLiteral("%1 holds no key: %2").arg(path, openSslReason()));
    // Signing and checking below name no digest, as Ed25519 requires, so a key of another type is
    // refused here.
    if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519)
        throw EManifestError(QStringLiteral("%1 holds no Ed25519 key").arg(path));
    return key;
}

QByteArray sha256Hex(const QByteArray& content)
{
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex();
}

}  // namespace

// A release of 0 or an empty package leaves its line out. Release 7 of package "12" gives "release
// 7", "package 12", then one hash line per file, each ended by CR LF.
QByteArray ManifestText(const std::vector<std::pair<QString, QByteArray>>& files, const ManifestRelease& release)
{
    QByteArray text;
    if (release.release > 0)
        text += "release " + QByteArray::number(release.release) + "\r\n";
    if (!release.package.isEmpty())
        text += "package " + release.package.toUtf8() + "\r\n";
    for (const auto& [name, content] : files)
        text += sha256Hex(content) + ' ' + name.toUtf8() + "\r\n";
    return text;
}

QByteArray SignManifest(const QByteArray& manifest, const QString& privateKeyFile)
{
    const Key key = loadKey(privateKeyFile, true);
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    size_t length = 0;
    const auto* data = reinterpret_cast<const unsigned char*>(manifest.constData());
    // Ed25519 signs the whole text in one call. This first call passes no buffer and only asks for
    // the size: 64 bytes, which become 88 characters of base64.
    if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1
        || EVP_DigestSign(context.get(), nullptr, &length, data, static_cast<size_t>(manifest.size())) != 1)
        throw EManifestError(QStringLiteral("The manifest cannot be signed: ") + openSslReason());
    QByteArray signature(static_cast<qsizetype>(length), '\0');
    if (EVP_DigestSign(context.get(), reinterpret_cast<unsigned char*>(signature.data()), &length, data,
                       static_cast<size_t>(manifest.size()))
        != 1)
        throw EManifestError(QStringLiteral("The manifest cannot be signed: ") + openSslReason());
    signature.resize(static_cast<qsizetype>(length));
    return signature.toBase64();
}

// The signature is checked before any line is parsed, so nothing is taken from a text that fails,
// and the exception leaves no object to use.
VerifiedManifest::VerifiedManifest(const QByteArray& manifest, const QByteArray& signature,
                                   const QString& publicKeyFile)
{
    const Key key = loadKey(publicKeyFile, false);
    const QByteArray raw = QByteArray::fromBase64(signature.trimmed());
    DigestContext context(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!context || EVP_DigestVerifyInit(context.get(), nullptr, nullptr, nullptr, key.get()) != 1)
        throw EManifestError(QStringLiteral("The manifest cannot be checked: ") + openSslReason());
    const int verdict = EVP_DigestVerify(
        context.get(), reinterpret_cast<const unsigned char*>(raw.constData()), static_cast<size_t>(raw.size()),
        reinterpret_cast<const unsigned char*>(manifest.constData()), static_cast<size_t>(manifest.size()));
    // A failed check can leave errors queued; they are cleared so that a later openSslReason does
    // not show them.
    ERR_clear_error();
    // 0 is a mismatch and a negative value an error; only 1 passes.
    if (verdict != 1)
        throw EManifestError(QStringLiteral("The manifest's signature does not match the publisher's key"));

    // Splitting at LF and trimming removes the CR that ManifestText writes; the empty piece after
    // the last line is skipped.
    for (const QByteArray& line : manifest.split('\n')) {
        const QByteArray entry = line.trimmed();
        if (entry.isEmpty())
            continue;
        const qsizetype blank = entry.indexOf(' ');
        if (entry.startsWith("release ")) {
            bool number = false;
            m_release.release = entry.mid(8).trimmed().toLongLong(&number);
            if (!number || m_release.release <= 0)
                throw EManifestError(QStringLiteral("The manifest's release is no number"));
            continue;
        }
        if (entry.startsWith("package ")) {
            m_release.package = QString::fromUtf8(entry.mid(8).trimmed());
            continue;
        }
        const QByteArray hash = entry.left(blank).toLower();
        // SHA-256 in hex is 64 characters, so the first blank must be at index 64. A line without
        // a blank has -1 here and is refused too.
        if (blank != 64 || QByteArray::fromHex(hash).size() != 32)
            throw EManifestError(
                QStringLiteral("The manifest line \"%1\" is no hash and name").arg(QString::fromUtf8(entry.left(200))));
        // Only the first blank separates, so a name may contain others. A name listed twice keeps
        // its last hash.
        m_hashes.insert(QString::fromUtf8(entry.mid(blank + 1)).toUpper(), hash);
    }
}

// The package is compared first, so a release number is never weighed against that of another
// package. With 7 installed, release 7 is refused and 8 passes.
void VerifiedManifest::RequireNewer(const QString& package, qint64 installed) const
{
    if (m_release.package != package)
        throw EManifestError(
            package.isEmpty()
                ? QStringLiteral("The signed manifest is of package %1, not of the program").arg(m_release.package)
                : QStringLiteral("The signed manifest is of package \"%1\", not %2").arg(m_release.package, package));
    if (m_release.release <= 0)
        throw EManifestError(QStringLiteral("The signed manifest names no release"));
    if (m_release.release <= installed)
        throw EManifestError(QStringLiteral("The signed release %1 is not newer than the installed %2")
                                 .arg(m_release.release)
                                 .arg(installed));
}

// The name is looked up in upper case, as the constructor stored it. Both hashes are lower-case
// hex, so a plain comparison of bytes is enough.
void VerifiedManifest::Check(const QString& name, const QByteArray& content) const
{
    const auto found = m_hashes.constFind(name.toUpper());
    if (found == m_hashes.cend())
        throw EManifestError(QStringLiteral("%1 is not listed in the signed manifest").arg(name));
    if (*found != sha256Hex(content))
        throw EManifestError(QStringLiteral("%1 differs from the signed manifest (its hash does not match)").arg(name));
}

// Existing files at both paths are overwritten. The private key goes first, so a failure on the
// public file leaves the new private one in place.
void WriteSigningKeyPair(const QString& privateKeyFile, const QString& publicKeyFile)
{
    Key key(EVP_PKEY_Q_keygen(nullptr, nullptr, "ED25519"), EVP_PKEY_free);
    if (!key)
        throw EManifestError(QStringLiteral("No key pair could be made: ") + openSslReason());
    const auto write = [](const QString& path, auto&& writer) {
        Bio bio(BIO_new(BIO_s_mem()), BIO_free);
        if (!bio || writer(bio.get()) != 1)
            throw EManifestError(QStringLiteral("The key %1 cannot be written").arg(path));
        char* data = nullptr;
        // data points into the BIO's memory and is valid only while bio lives.
        const long length = BIO_get_mem_data(bio.get(), &data);
        QFile file(path);
        // Owner-only before the key is in it.
        if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
            || file.write(data, length) != length)
            throw EManifestError(QStringLiteral("The key %1 cannot be written").arg(path));
    };
    // No cipher is given, so the PEM has no passphrase and loadKey can read it without asking for
    // one.
    write(privateKeyFile,
          [&](BIO* bio) { return PEM_write_bio_PrivateKey(bio, key.get(), nullptr, nullptr, 0, nullptr, nullptr); });
    write(publicKeyFile, [&](BIO* bio) { return PEM_write_bio_PUBKEY(bio, key.get()); });
}

}  // namespace zentra

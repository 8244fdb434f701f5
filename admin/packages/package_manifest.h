#pragma once
// The signed manifest that travels with every package and program update: MANIFEST.TXT
// lists the SHA-256 of each file published beside it (the description HTTP_UPDATE.INF and
// every cabinet), one line "<hex> <name>", after the lines "release <n>" (the program's
// version, or a package's build) and, for a package, "package <number>"; MANIFEST.SIG is
// the publisher's signature of those bytes (Ed25519, base64). The receiver holds the
// publisher's public key as a setting of the application and checks the signature, then
// the release (only a newer one installs, so an older signed one cannot be replayed) and
// every file's hash, before it writes anything that came with the download.

#include "platform/base/exception.h"

#include <QByteArray>
#include <QMap>
#include <QString>

#include <utility>
#include <vector>

namespace zentra {

inline constexpr char kManifestFile[] = "MANIFEST.TXT";
inline constexpr char kManifestSignatureFile[] = "MANIFEST.SIG";

class EManifestError : public Exception {
public:
    using Exception::Exception;
};

// What a manifest says of itself.
struct ManifestRelease {
    qint64 release = 0;  // 0: the manifest names none (and nothing takes it)
    QString package;     // the package's number; empty for a program update
};

// The manifest text of named file contents, in the order given.
QByteArray ManifestText(const std::vector<std::pair<QString, QByteArray>>& files, const ManifestRelease& release);

// The signature text of `manifest` with the private key of the PEM file; raises when the
// key cannot be read or used.
QByteArray SignManifest(const QByteArray& manifest, const QString& privateKeyFile);

// A manifest whose signature holds: its hashes by upper-cased file name.
class VerifiedManifest {
public:
    // Raises EManifestError with the reason when the signature does not hold for the key
    // of the PEM file, or the text is no manifest.
    VerifiedManifest(const QByteArray& manifest, const QByteArray& signature, const QString& publicKeyFile);

    bool Lists(const QString& name) const { return m_hashes.contains(name.toUpper()); }
    const ManifestRelease& Release() const { return m_release; }
    // Raises EManifestError unless the manifest is of `package` (empty: a program update)
    // and its release is newer than `installed`.
    void RequireNewer(const QString& package, qint64 installed) const;
    // Raises EManifestError when the file is not listed or its content differs.
    void Check(const QString& name, const QByteArray& content) const;

private:
    QMap<QString, QByteArray> m_hashes;
    ManifestRelease m_release;
};

// A new Ed25519 key pair as two PEM files (the publisher's tool and the tests).
void WriteSigningKeyPair(const QString& privateKeyFile, const QString& publicKeyFile);

}  // namespace zentra

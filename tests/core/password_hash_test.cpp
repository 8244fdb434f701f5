// Stored passwords: a hash verifies only the password it was made from, only when every
// part of it is whole, and an older database's clear text matches only itself.

#include "core/users/password_hash.h"

#include <QByteArray>
#include <QStringList>

#include <gtest/gtest.h>

#include <openssl/evp.h>

namespace zentra {
namespace {

constexpr int kFewIterations = 1000;  // the scheme is the same; the tests stay quick

// The stored text with its hash part (the last one) replaced.
QString withHash(const QString& stored, const QByteArray& hash)
{
    QStringList parts = stored.split(u'$');
    parts[3] = QString::fromLatin1(hash.toBase64());
    return parts.join(u'$');
}

// The PBKDF2 hash of "secret" with no salt at all, as a careless writer would store it.
QString unsaltedHash()
{
    QByteArray hash(32, '\0');
    PKCS5_PBKDF2_HMAC("secret", 6, reinterpret_cast<const unsigned char*>(""), 0, kFewIterations, EVP_sha256(), 32,
                      reinterpret_cast<unsigned char*>(hash.data()));
    return QStringLiteral("pbkdf2-sha256$%1$$%2").arg(kFewIterations).arg(QString::fromLatin1(hash.toBase64()));
}

QByteArray hashOf(const QString& stored)
{
    return QByteArray::fromBase64(stored.split(u'$').value(3).toLatin1());
}

TEST(PasswordHash, VerifiesOnlyAWholeUntouchedHash)
{
    const QString stored = HashPassword(QStringLiteral("secret"), kFewIterations);
    ASSERT_TRUE(VerifyPassword(stored, QStringLiteral("secret")));
    const QStringList parts = stored.split(u'$');
    QByteArray lastByteChanged = hashOf(stored);
    lastByteChanged[31] = char(lastByteChanged[31] ^ 0x01);
    struct Case {
        const char* name;
        QString stored;
    } cases[] = {
        {"last byte of the hash changed", withHash(stored, lastByteChanged)},
        {"33 bytes whose first 32 are right", withHash(stored, hashOf(stored) + 'x')},
        {"31 bytes of a right hash", withHash(stored, hashOf(stored).left(31))},
        {"empty salt", unsaltedHash()},
        {"salt not Base64", QStringList{parts[0], parts[1], QStringLiteral("**"), parts[3]}.join(u'$')},
        {"other scheme", QStringList{QStringLiteral("pbkdf2-sha1"), parts[1], parts[2], parts[3]}.join(u'$')},
        {"no iterations", QStringList{parts[0], QStringLiteral("0"), parts[2], parts[3]}.join(u'$')},
        {"iterations not a number", QStringList{parts[0], QStringLiteral("x"), parts[2], parts[3]}.join(u'$')},
        {"a part missing", QStringList{parts[0], parts[1], parts[2]}.join(u'$')},
        {"a part too many", stored + QStringLiteral("$x")},
        {"clear text", QStringLiteral("secret")},
        {"nothing", QString()},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(VerifyPassword(c.stored, QStringLiteral("secret"))) << c.name << ": " << c.stored.toStdString();
}

TEST(PasswordHash, IsSaltedAndChecksThePasswordWhole)
{
    const QString a = HashPassword(QStringLiteral("secret"), kFewIterations);
    const QString b = HashPassword(QStringLiteral("secret"), kFewIterations);
    EXPECT_NE(a, b);
    EXPECT_TRUE(VerifyPassword(b, QStringLiteral("secret")));
    for (const char* other : {"Secret", "secret ", "secre", "secret2", ""})
        EXPECT_FALSE(VerifyPassword(a, QString::fromUtf8(other))) << other;
}

TEST(PasswordHash, MatchesStoredPasswordsOfEitherKind)
{
    const QString hashed = HashPassword(QStringLiteral("secret"), kFewIterations);
    const auto text = [](const char* utf8) { return QString::fromUtf8(utf8); };
    struct Case {
        QString stored;
        QString given;
        StoredPasswordMatch match;
    } cases[] = {
        {hashed, text("secret"), StoredPasswordMatch::Hashed},
        {hashed, text("secre"), StoredPasswordMatch::No},
        {hashed, hashed, StoredPasswordMatch::No},  // the hash is no password
        {text("secret"), text("secret"), StoredPasswordMatch::ClearText},
        // An older database's clear text matches itself only, whole.
        {text("secret"), text("secret2"), StoredPasswordMatch::No},
        {text("secret"), text("secre"), StoredPasswordMatch::No},
        {text("secret"), text("Secret"), StoredPasswordMatch::No},
        {text("secret"), QString(), StoredPasswordMatch::No},
        {QString(), QString(), StoredPasswordMatch::No},
        {text("πάσσ"), text("πάσσ"), StoredPasswordMatch::ClearText},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MatchStoredPassword(c.stored, c.given), c.match)
            << c.stored.toStdString() << " / " << c.given.toStdString();
}

TEST(PasswordHash, RandomPasswordsUseOnlyTheReadableAlphabet)
{
    const QString readable = QStringLiteral("abcdefghijkmnopqrstuvwxyzABCDEFGHJKLMNPQRSTUVWXYZ23456789");
    const QString password = RandomPassword(4000);
    ASSERT_EQ(password.size(), 4000);
    for (QChar c : password)
        ASSERT_TRUE(readable.contains(c)) << "unexpected character " << int(c.unicode());
    // Long enough that every character of the alphabet shows up.
    for (QChar c : readable)
        EXPECT_TRUE(password.contains(c)) << "never drawn: " << QString(c).toStdString();
    EXPECT_EQ(RandomPassword(14).size(), 14);
    EXPECT_NE(RandomPassword(14), RandomPassword(14));
}

}  // namespace
}  // namespace zentra

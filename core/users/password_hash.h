#pragma once
// Passwords as the user table stores them: never in clear, always a salted PBKDF2 hash
//   pbkdf2-sha256$<iterations>$<salt>$<hash>
// iterations in decimal; salt (16 random bytes) and hash (32 bytes of PBKDF2-HMAC-SHA256)
// in standard Base64 with padding. The login checks a password by deriving the hash
// again with the stored salt and iteration count.

#include <QString>

namespace zentra {

inline constexpr int kPasswordIterations = 600000;

// Raises zentra::Exception when OpenSSL fails (no random source).
QString HashPassword(const QString& password, int iterations = kPasswordIterations);
// False for a text that is not in the stored form or whose hash differs.
bool VerifyPassword(const QString& stored, const QString& password);

// How a password matches what the user table holds: a stored text that is not a hash is
// an older database's clear text, which matches only itself, whole, and never when empty
// (the login then stores the hash in its place).
enum class StoredPasswordMatch { No, Hashed, ClearText };
StoredPasswordMatch MatchStoredPassword(const QString& stored, const QString& password);
// A random password of `length` characters that are easy to read and type.
QString RandomPassword(int length = 14);

}  // namespace zentra

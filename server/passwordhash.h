#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace velserver {

// A stored password: PBKDF2-HMAC-SHA256 over a per-user random salt. The
// clear password is never stored.
struct PasswordHash
{
    static constexpr int DefaultIterations = 20000;
    static constexpr int SaltBytes = 16;
    static constexpr int KeyBytes = 32;

    QByteArray salt;
    QByteArray hash;
    int iterations = DefaultIterations;

    static PasswordHash create(const QString &password, int iterations = DefaultIterations);
    bool matches(const QString &password) const;
    // Key derivations so far in this process, for tests of the timing rule.
    static qint64 derivations();
};

// Checks a sign-in. An unknown user (no stored hash) costs the same key
// derivation as a known one, so the time of the answer does not tell which
// user ids exist.
bool verifyPassword(const std::optional<PasswordHash> &stored, const QString &password);

// Hex of bytes from the system's random source.
QString randomHex(int bytes);

} // namespace velserver

#pragma once

#include <QByteArray>
#include <QString>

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
};

// Hex of bytes from the system's random source.
QString randomHex(int bytes);

} // namespace velserver

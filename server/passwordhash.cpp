/*
 * Derives and checks salted password keys, and makes random hex strings. create() stores the salt
 * and iteration count beside the key, and matches() repeats the derivation with those values, so
 * hashes made with another count still verify.
 */
#include "passwordhash.h"

#include <QAtomicInteger>
#include <QCryptographicHash>
#include <QPasswordDigestor>
#include <QRandomGenerator>

namespace velserver {

namespace {

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    QRandomGenerator *source = QRandomGenerator::system();
    for (char &byte : bytes)
        byte = char(source->bounded(256));
    return bytes;
}

QAtomicInteger<qint64> derivationCount;

QByteArray derive(const QString &password, const QByteArray &salt, int iterations)
{
    derivationCount.fetchAndAddRelaxed(1);
    // KeyBytes is not stored with a hash: after changing it, earlier hashes would fail the size
    // test in equalInConstantTime().
    return QPasswordDigestor::deriveKeyPbkdf2(QCryptographicHash::Sha256, password.toUtf8(), salt,
                                              iterations, PasswordHash::KeyBytes);
}

// Takes the same time whatever the position of the first difference.
bool equalInConstantTime(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Collects differing bits over the whole length without leaving early; it stays 0 only when
    // all bytes agree.
    unsigned char difference = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        difference |= static_cast<unsigned char>(a.at(i) ^ b.at(i));
    return difference == 0;
}

} // namespace

PasswordHash PasswordHash::create(const QString &password, int iterations)
{
    PasswordHash stored;
    stored.salt = randomBytes(SaltBytes);
    stored.iterations = iterations;
    stored.hash = derive(password, stored.salt, iterations);
    return stored;
}

bool PasswordHash::matches(const QString &password) const
{
    if (salt.isEmpty() || hash.isEmpty() || iterations <= 0)
        return false;
    return equalInConstantTime(derive(password, salt, iterations), hash);
}

qint64 PasswordHash::derivations()
{
    return derivationCount.loadRelaxed();
}

bool verifyPassword(const std::optional<PasswordHash> &stored, const QString &password)
{
    // Made once, with a random password nobody knows.
    static const PasswordHash dummy = PasswordHash::create(randomHex(PasswordHash::SaltBytes));
    if (!stored) {
        // The result is not needed, only the time spent. The dummy uses DefaultIterations, so the
        // cost equals that of stored hashes with the same count.
        dummy.matches(password);
        return false;
    }
    return stored->matches(password);
}

QString randomHex(int bytes)
{
    return QString::fromLatin1(randomBytes(bytes).toHex());
}

} // namespace velserver

#include "libcrypto.h"

#include <openssl/opensslv.h>

#include <QLibrary>
#include <QtDebug>

namespace {
// The library's file carries its major version, as the headers do.
constexpr int SonameVersion = OPENSSL_VERSION_MAJOR;
static_assert(OPENSSL_VERSION_MAJOR >= 3, "the EVP digest interface of version 3 is used");
} // namespace

bool LibCrypto::load()
{
    // Never unloaded: the functions are used for as long as the program runs.
    QLibrary library(QStringLiteral("crypto"), SonameVersion);
    const bool found = library.load() && resolve(library, "EVP_MD_CTX_new", mdCtxNew) &&
                       resolve(library, "EVP_MD_CTX_free", mdCtxFree) &&
                       resolve(library, "EVP_MD_CTX_copy_ex", mdCtxCopy) &&
                       resolve(library, "EVP_sha256", sha256) &&
                       resolve(library, "EVP_DigestInit_ex", digestInit) &&
                       resolve(library, "EVP_DigestUpdate", digestUpdate) &&
                       resolve(library, "EVP_DigestFinal_ex", digestFinal);
    if (!found)
        qWarning("Hashing with Qt's own code, slower: %s", qPrintable(library.errorString()));
    return found;
}

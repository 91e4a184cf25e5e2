#pragma once

#include "lazylibrary.h"

#include <openssl/evp.h>

// The few functions of the system's crypto library that hashing uses, loaded
// on first use. Linked in, the library would be loaded and bound at every
// start of the program, before its first frame, for a hash that only a
// download needs.
class LibCrypto : public LazyLibrary<LibCrypto>
{
public:
    decltype(&::EVP_MD_CTX_new) mdCtxNew = nullptr;
    decltype(&::EVP_MD_CTX_free) mdCtxFree = nullptr;
    decltype(&::EVP_MD_CTX_copy_ex) mdCtxCopy = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&::EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) digestFinal = nullptr;

private:
    friend class LazyLibrary<LibCrypto>;
    LibCrypto() = default;
    bool load();
};

#pragma once

#include <openssl/evp.h>

// The few functions of the system's crypto library that hashing uses, loaded
// on first use. Linked in, the library would be loaded and bound at every
// start of the program, before its first frame, for a hash that only a
// download needs.
class LibCrypto
{
public:
    // Null when the library cannot be loaded (told once on the log). Loaded
    // once, kept for the life of the process; safe on any thread.
    static const LibCrypto *instance();

    decltype(&::EVP_MD_CTX_new) mdCtxNew = nullptr;
    decltype(&::EVP_MD_CTX_free) mdCtxFree = nullptr;
    decltype(&::EVP_MD_CTX_copy_ex) mdCtxCopy = nullptr;
    decltype(&::EVP_sha256) sha256 = nullptr;
    decltype(&::EVP_DigestInit_ex) digestInit = nullptr;
    decltype(&::EVP_DigestUpdate) digestUpdate = nullptr;
    decltype(&::EVP_DigestFinal_ex) digestFinal = nullptr;

private:
    LibCrypto() = default;
    bool load();
};

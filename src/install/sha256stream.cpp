/*
 * Computes a SHA-256 through one of two engines, chosen in begin() on first use: afterwards either
 * m_context or m_portable is set, and addData() and result() follow whichever it is. A failed
 * library update is remembered and makes the result empty until reset().
 */
#include "sha256stream.h"

#include "install/libcrypto.h"

#include <QCryptographicHash>

namespace {
constexpr int DigestBytes = 32;
}

Sha256Stream::Sha256Stream(Engine engine) : m_engine(engine) {}

Sha256Stream::~Sha256Stream()
{
    dropContext();
}

void Sha256Stream::dropContext()
{
    if (m_context)
        LibCrypto::instance()->mdCtxFree(m_context);
    m_context = nullptr;
}

void Sha256Stream::reset()
{
    dropContext();
    m_portable.reset();
    m_begun = false;
    m_failed = false;
}

void Sha256Stream::begin()
{
    m_begun = true;
    const LibCrypto *crypto = m_engine == Engine::Fastest ? LibCrypto::instance() : nullptr;
    if (crypto) {
        m_context = crypto->mdCtxNew();
        if (m_context && crypto->digestInit(m_context, crypto->sha256(), nullptr) == 1)
            return;
        // Clearing the context before falling back keeps usesLibrary() truthful and leaves one
        // engine set.
        dropContext();
    }
    m_portable = std::make_unique<QCryptographicHash>(QCryptographicHash::Sha256);
}

void Sha256Stream::addData(QByteArrayView bytes)
{
    if (!m_begun)
        begin();
    if (m_failed)
        return;
    if (m_portable) {
        m_portable->addData(bytes);
        return;
    }
    // An empty view may carry a null pointer and would not change the hash, so it is not passed
    // on.
    if (!bytes.isEmpty())
        m_failed =
            LibCrypto::instance()->digestUpdate(m_context, bytes.data(), size_t(bytes.size())) != 1;
}

QByteArray Sha256Stream::result() const
{
    if (!m_begun) {
        // A const method cannot begin this stream, so a temporary one hashes no bytes; its begin()
        // sets m_begun, which ends the recursion.
        Sha256Stream empty(m_engine);
        empty.begin();
        return empty.result();
    }
    if (m_failed)
        return {};
    if (m_portable)
        return m_portable->result();
    // Finished on a copy: the stream itself may go on.
    const LibCrypto *crypto = LibCrypto::instance();
    evp_md_ctx_st *copy = crypto->mdCtxNew();
    QByteArray digest(DigestBytes, Qt::Uninitialized);
    unsigned int length = 0;
    const bool done =
        copy && crypto->mdCtxCopy(copy, m_context) == 1 &&
        crypto->digestFinal(copy, reinterpret_cast<unsigned char *>(digest.data()), &length) == 1 &&
        length == DigestBytes;
    if (copy)
        crypto->mdCtxFree(copy);
    return done ? digest : QByteArray();
}

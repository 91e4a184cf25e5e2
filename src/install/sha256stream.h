#pragma once

#include <QByteArray>
#include <QByteArrayView>

#include <memory>

class QCryptographicHash;
struct evp_md_ctx_st;

// SHA-256 of bytes given piece by piece. The system's crypto library does
// the work where it can be loaded: it uses the processor's SHA instructions,
// many times faster than Qt's portable code, which is used otherwise. The
// library is loaded and the hash begun on the first addData() or result(),
// so a stream made on one thread and fed on another loads it there.
class Sha256Stream
{
public:
    enum class Engine
    {
        Fastest, // the crypto library when it loads, else the portable code
        Portable // Qt's own code only
    };

    explicit Sha256Stream(Engine engine = Engine::Fastest);
    ~Sha256Stream();
    Sha256Stream(const Sha256Stream &) = delete;
    Sha256Stream &operator=(const Sha256Stream &) = delete;

    // Starts again from no bytes.
    void reset();
    void addData(QByteArrayView bytes);
    // The 32 bytes of the digest of everything added since the start; more
    // may be added afterwards. Empty when hashing failed, so that it matches
    // no digest.
    QByteArray result() const;
    // True when the crypto library hashes (known after the first use).
    bool usesLibrary() const { return m_context != nullptr; }

private:
    void begin();
    void dropContext();

    Engine m_engine;
    bool m_begun = false;
    bool m_failed = false;
    evp_md_ctx_st *m_context = nullptr;
    std::unique_ptr<QCryptographicHash> m_portable;
};

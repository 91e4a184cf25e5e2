/*
 * Holds both engines of Sha256Stream to published digests, to QCryptographicHash and to each
 * other. The data arrives in pieces of many sizes because SHA-256 works on blocks of 64 bytes, so
 * a stream has to carry an unfinished block over from one addData() to the next. Most checks run
 * once for each engine through data rows. Right digests alone do not show which engine did the
 * work, so a last test asks for that directly.
 */
#include "install/sha256stream.h"

#include <QRandomGenerator>
#include <QtTest>

Q_DECLARE_METATYPE(Sha256Stream::Engine)

namespace {
using Engine = Sha256Stream::Engine;

// The last piece is cut to what is left: a million bytes in pieces of 63 make 15873 full pieces
// and one of a single byte. Empty input skips the loop and gives the digest of nothing. The piece
// must be above zero, or the loop would not end.
QByteArray digestInPieces(Engine engine, const QByteArray &bytes, qsizetype piece)
{
    Sha256Stream stream(engine);
    for (qsizetype at = 0; at < bytes.size(); at += piece)
        stream.addData(QByteArrayView(bytes).sliced(at, qMin(piece, bytes.size() - at)));
    return stream.result();
}

// Adds one row for each engine; the caller must have added the engine column first.
void addEngines(const char *name)
{
    QTest::addRow("%s, library", name) << Engine::Fastest;
    QTest::addRow("%s, portable", name) << Engine::Portable;
}
} // namespace

class TestSha256Stream : public QObject
{
    Q_OBJECT

private slots:
    void knownDigests_data();
    void knownDigests();
    void resultLetsTheStreamGoOn_data();
    void resultLetsTheStreamGoOn();
    void resetStartsAgain_data();
    void resetStartsAgain();
    void enginesAgreeOnRandomPieces();
    void fastestUsesTheLibrary();
};

void TestSha256Stream::knownDigests_data()
{
    QTest::addColumn<Engine>("engine");
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<qsizetype>("piece");
    QTest::addColumn<QByteArray>("hex");
    const QByteArray empty = "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    const QByteArray abc = "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad";
    // 56 bytes of text fill less than one block, but the padding needs at least 9 more, 65 in all,
    // and so spills into a second block.
    const QByteArray twoBlocks = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    const QByteArray twoBlocksHex =
        "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1";
    const QByteArray million(1000000, 'a');
    const QByteArray millionHex =
        "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0";
    for (const Engine engine : {Engine::Fastest, Engine::Portable}) {
        const char *name = engine == Engine::Fastest ? "library" : "portable";
        QTest::addRow("nothing, %s", name) << engine << QByteArray() << qsizetype(1) << empty;
        QTest::addRow("abc, %s", name) << engine << QByteArray("abc") << qsizetype(3) << abc;
        QTest::addRow("abc byte by byte, %s", name)
            << engine << QByteArray("abc") << qsizetype(1) << abc;
        // Eight calls of 7 bytes, none of which ends on a block boundary until the last, at 56,
        // still short of 64.
        QTest::addRow("two blocks, %s", name)
            << engine << twoBlocks << qsizetype(7) << twoBlocksHex;
        // One byte short of a block, so the fill level shifts with each call.
        QTest::addRow("a million, pieces of 63, %s", name)
            << engine << million << qsizetype(63) << millionHex;
        // One byte more than a whole number of blocks, so long runs of full blocks begin at a
        // different offset each time.
        QTest::addRow("a million, pieces of 64 KiB + 1, %s", name)
            << engine << million << qsizetype(65537) << millionHex;
        QTest::addRow("a million at once, %s", name)
            << engine << million << million.size() << millionHex;
    }
}

void TestSha256Stream::knownDigests()
{
    QFETCH(Engine, engine);
    QFETCH(QByteArray, bytes);
    QFETCH(qsizetype, piece);
    QFETCH(QByteArray, hex);
    QCOMPARE(digestInPieces(engine, bytes, piece).toHex(), hex);
}

void TestSha256Stream::resultLetsTheStreamGoOn_data()
{
    QTest::addColumn<Engine>("engine");
    addEngines("after part of it");
}

// A paused download asks for nothing in between, but the stream must not
// depend on that.
void TestSha256Stream::resultLetsTheStreamGoOn()
{
    QFETCH(Engine, engine);
    Sha256Stream stream(engine);
    stream.addData("abc");
    QCOMPARE(stream.result().toHex(),
             QByteArray("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"));
    stream.addData("def");
    // The digest is that of "abcdef" and not of "def": asking for a result must neither end the
    // stream nor empty it.
    QCOMPARE(stream.result(), QCryptographicHash::hash("abcdef", QCryptographicHash::Sha256));
}

void TestSha256Stream::resetStartsAgain_data()
{
    QTest::addColumn<Engine>("engine");
    addEngines("reset");
}

void TestSha256Stream::resetStartsAgain()
{
    QFETCH(Engine, engine);
    Sha256Stream stream(engine);
    // 20 bytes are less than a block, so they are still waiting to be hashed when reset() has to
    // drop them.
    stream.addData("something else first");
    stream.reset();
    stream.addData("abc");
    QCOMPARE(stream.result(), QCryptographicHash::hash("abc", QCryptographicHash::Sha256));
}

void TestSha256Stream::enginesAgreeOnRandomPieces()
{
    // The seed is fixed, so the bytes and the piece lengths are the same on every run.
    QRandomGenerator random(20270103);
    // 3 MiB is a whole number of blocks; the 17 bytes on top make the data end inside one.
    QByteArray bytes(3 * 1024 * 1024 + 17, Qt::Uninitialized);
    random.fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    Sha256Stream fast(Engine::Fastest);
    Sha256Stream portable(Engine::Portable);
    for (qsizetype at = 0; at < bytes.size();) {
        // bounded() gives 1 to 299999 and never zero, so the loop moves on; the last piece is
        // trimmed to the bytes left.
        const qsizetype piece = qMin<qsizetype>(random.bounded(1, 300000), bytes.size() - at);
        fast.addData(QByteArrayView(bytes).sliced(at, piece));
        portable.addData(QByteArrayView(bytes).sliced(at, piece));
        at += piece;
    }
    QCOMPARE(fast.result(), portable.result());
    // Qt's own hash is the outside measure, in case both engines make the same mistake.
    QCOMPARE(fast.result(), QCryptographicHash::hash(bytes, QCryptographicHash::Sha256));
}

// The system library is a dependency of the program: when it cannot be
// used, every download hashes several times slower.
void TestSha256Stream::fastestUsesTheLibrary()
{
    // Made without an argument, so this also holds the default engine to using the library.
    Sha256Stream fast;
    fast.addData("abc");
    QVERIFY(fast.usesLibrary());
    Sha256Stream portable(Engine::Portable);
    portable.addData("abc");
    QVERIFY(!portable.usesLibrary());
}

QTEST_GUILESS_MAIN(TestSha256Stream)
#include "tst_sha256stream.moc"

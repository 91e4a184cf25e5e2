/*
 * Sends generated pictures through ColourQuantizer and PngWriter and measures what is lost on the
 * way. The picture is built with an exact number of colours, so that a row can sit just at or just
 * past the size of a colour table. ColourQuantizer::largestError then gives the worst deviation,
 * first between source and indexed picture, later between indexed picture and the file read back.
 */
#include "colourquantizer.h"
#include "pngwriter.h"

#include <QImageReader>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

namespace {
// A picture of `colours` distinct colours: a flat panel over most of it, and
// a strip of one pixel per colour, half of them translucent.
QImage picture(int colours)
{
    const int side = 64;
    // The strip's height is rounded up to whole rows of 64: 700 colours need (700 + 63) / 64 = 11
    // rows. What is left of the last row keeps the panel colour.
    QImage image(side, side + (colours + side - 1) / side, QImage::Format_ARGB32);
    image.fill(qRgba(0xEC, 0xEC, 0xEC, 255));
    // The panel is itself one of the colours, so the strip adds one fewer; for a single colour the
    // loop does not run.
    for (int i = 0; i < colours - 1; ++i) {
        const int alpha = i % 2 ? 255 : 128;
        // The two different moduli keep the colours distinct for the counts used here, where red
        // alone would repeat after 251. Blue 40 keeps them apart from the panel.
        image.setPixel(i % side, side + i / side, qRgba(i % 251, (i * 7) % 253, 40, alpha));
    }
    return image;
}

int distinctColours(const QImage &image)
{
    QSet<QRgb> colours;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            colours.insert(image.pixel(x, y));
    return int(colours.size());
}
} // namespace

class TestColourQuantizer : public QObject
{
    Q_OBJECT
private slots:
    void quantize_data();
    void quantize();
    void writtenIndexedReadsBack();
    void writeIndexedRefusesOtherFormats();
};

// Up to 256 colours fit the table and must come through without loss. From 257 on some have to be
// merged, and the bound says how far a colour may move.
void TestColourQuantizer::quantize_data()
{
    QTest::addColumn<int>("colours");
    QTest::addColumn<int>("largestError");
    QTest::newRow("one colour") << 1 << 0;
    QTest::newRow("exactly a table") << 256 << 0;
    QTest::newRow("one too many") << 257 << 8;
    QTest::newRow("many") << 700 << 24;
}

void TestColourQuantizer::quantize()
{
    QFETCH(int, colours);
    QFETCH(int, largestError);
    const QImage image = picture(colours);
    // Checks the generator first, since the limits below mean nothing if the picture has fewer
    // colours than the row says.
    QCOMPARE(distinctColours(image), colours);

    const QImage indexed = ColourQuantizer::quantize(image);
    QCOMPARE(indexed.format(), QImage::Format_Indexed8);
    QCOMPARE(indexed.colorCount(), qMin(colours, ColourQuantizer::MaxColours));
    QVERIFY(ColourQuantizer::largestError(image, indexed) <= largestError);
    // The flat panel keeps its colour exactly.
    QCOMPARE(indexed.pixel(0, 0), image.pixel(0, 0));
    // Translucent entries first, so the transparency table stays short.
    const QList<QRgb> table = indexed.colorTable();
    // The panel guarantees at least one opaque entry; from there to the end no translucent one may
    // follow.
    const auto firstOpaque =
        std::find_if(table.cbegin(), table.cend(), [](QRgb c) { return qAlpha(c) == 255; });
    QVERIFY(std::all_of(firstOpaque, table.cend(), [](QRgb c) { return qAlpha(c) == 255; }));
}

void TestColourQuantizer::writtenIndexedReadsBack()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    // 300 colours are more than a table holds, so the file is written with a full one.
    const QImage indexed = ColourQuantizer::quantize(picture(300));
    QVERIFY(PngWriter::writeIndexed(indexed, path));

    QImageReader reader(path);
    const QImage read = reader.read();
    QCOMPARE(read.format(), QImage::Format_Indexed8);
    QCOMPARE(ColourQuantizer::largestError(indexed, read), 0);
}

void TestColourQuantizer::writeIndexedRefusesOtherFormats()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("picture.png"));
    // An ARGB32 picture is refused although its two colours would fit a table: the writer does not
    // convert. A null image is refused as well.
    QVERIFY(!PngWriter::writeIndexed(picture(2), path));
    QVERIFY(!PngWriter::writeIndexed(QImage(), path));
}

QTEST_GUILESS_MAIN(TestColourQuantizer)
#include "tst_colourquantizer.moc"

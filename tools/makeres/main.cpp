// makeres OUTPUT_DIR: writes every picture of the program as PNG into
// OUTPUT_DIR (src/res/ in the source tree).
// makeres --icons DIR: writes the program's icon in every hicolor size into
// DIR/hicolor/<N>x<N>/apps/ (packaging/icons/ in the source tree).
// makeres --sheet FILE: writes one enlarged overview of all small pictures on
// the panel colour, for reviewing them by eye.
#include "appicon.h"
#include "artist.h"
#include "colourquantizer.h"
#include "pngwriter.h"

#include <QDir>
#include <QGuiApplication>
#include <QPainter>
#include <QTextStream>

namespace {
// Steps of one channel a colour table may move a pixel; more shows as bands.
constexpr int MaxIndexedError = 4;

int writeSheet(const QString &path)
{
    constexpr int Zoom = 4;
    constexpr int Cell = 60 * Zoom;
    constexpr int Columns = 5;
    QList<Artist::Picture> small;
    for (const Artist::Picture &picture : Artist::pictures())
        if (picture.size.width() <= 60)
            small.append(picture);
    const int rows = int((small.size() + Columns - 1) / Columns);
    QImage sheet(Columns * Cell, rows * Cell, QImage::Format_ARGB32);
    sheet.fill(QColor(0xEC, 0xEC, 0xEC));
    QPainter painter(&sheet);
    for (int i = 0; i < small.size(); ++i) {
        const QImage image = Artist::render(small.at(i));
        const QSize zoomed = image.size() * Zoom;
        const QPoint cell((i % Columns) * Cell, (i / Columns) * Cell);
        painter.drawImage(QRect(cell + QPoint((Cell - zoomed.width()) / 2, 20), zoomed), image);
        painter.drawText(QRect(cell.x(), cell.y() + Cell - 30, Cell, 20), Qt::AlignCenter,
                         small.at(i).name);
    }
    painter.end();
    return sheet.save(path, "PNG") ? 0 : 1;
}
bool writePicture(const Artist::Picture &picture, const QString &path, QTextStream &err)
{
    const QImage image = Artist::render(picture);
    if (!picture.indexed)
        return PngWriter::write(image, path);
    const QImage indexed = ColourQuantizer::quantize(image);
    const int error = ColourQuantizer::largestError(image, indexed);
    err << picture.name << ": " << indexed.colorCount() << " colours, largest error " << error
        << "\n";
    return error <= MaxIndexedError && PngWriter::writeIndexed(indexed, path);
}

int writeIcons(const QString &root, const QString &name, QTextStream &err)
{
    for (int side : AppIcon::hicolorSizes()) {
        const QString size = QString::number(side);
        const QString folder = root + "/hicolor/" + size + "x" + size + "/apps";
        const Artist::Picture picture{name, QSize(side, side), &AppIcon::draw};
        if (!QDir().mkpath(folder) || !writePicture(picture, folder + "/" + name, err)) {
            err << "cannot write " << folder << "/" << name << "\n";
            return 1;
        }
    }
    return 0;
}
} // namespace

int main(int argc, char *argv[])
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args.at(1) == QLatin1String("--sheet"))
        return writeSheet(args.at(2));
    if (args.size() == 3 && args.at(1) == QLatin1String("--icons"))
        return writeIcons(args.at(2), QStringLiteral("org.velmor.VelStore.png"), err);
    if (args.size() != 2) {
        err << "usage: makeres OUTPUT_DIR\n";
        return 2;
    }
    const QDir out(args.at(1));
    if (!out.exists()) {
        err << "no such folder: " << args.at(1) << "\n";
        return 1;
    }
    for (const Artist::Picture &picture : Artist::pictures()) {
        const QString path = out.filePath(picture.name);
        if (!writePicture(picture, path, err)) {
            err << "cannot write " << path << "\n";
            return 1;
        }
    }
    return 0;
}

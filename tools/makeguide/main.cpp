// makeguide GUIDE.md OUTPUT.pdf: lays the user guide out as a PDF. The
// guide's pictures are read relative to the guide's folder.
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QTextDocument>
#include <QTextStream>
#include <QUrl>

namespace {
constexpr int Resolution = 96;
constexpr qreal MarginMillimetres = 18;
constexpr int MaxPictureWidth = 420;

// Pictures of the guide's folder, under the names the guide uses, scaled to
// the page's width.
void addPictures(QTextDocument &document, const QDir &folder)
{
    const QStringList names = folder.entryList({QStringLiteral("*.png")}, QDir::Files);
    for (const QString &name : names) {
        QImage picture(folder.filePath(name));
        if (picture.width() > MaxPictureWidth)
            picture = picture.scaledToWidth(MaxPictureWidth, Qt::SmoothTransformation);
        document.addResource(QTextDocument::ImageResource, QUrl(name), picture);
    }
}

bool writeGuide(const QString &guidePath, const QString &pdfPath)
{
    QFile guide(guidePath);
    if (!guide.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextDocument document;
    // After the text: setting it drops the resources.
    document.setMarkdown(QString::fromUtf8(guide.readAll()));
    addPictures(document, QFileInfo(guidePath).absoluteDir());

    QPdfWriter writer(pdfPath);
    writer.setTitle(QStringLiteral("VelStore User Guide"));
    writer.setResolution(Resolution);
    writer.setPageLayout(QPageLayout(
        QPageSize(QPageSize::A4), QPageLayout::Portrait,
        QMarginsF(MarginMillimetres, MarginMillimetres, MarginMillimetres, MarginMillimetres),
        QPageLayout::Millimeter));
    document.print(&writer);
    return QFileInfo(pdfPath).size() > 0;
}
} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() != 3) {
        QTextStream(stderr) << "usage: makeguide GUIDE.md OUTPUT.pdf\n";
        return 2;
    }
    if (!writeGuide(arguments.at(1), arguments.at(2))) {
        QTextStream(stderr) << "makeguide: cannot write " << arguments.at(2) << "\n";
        return 1;
    }
    return 0;
}

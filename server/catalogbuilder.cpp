/*
 * Draws the demo catalogue into the files folder and maps served paths and package names to files
 * there. build points a second CatalogBuilder at a temporary folder, which draws the app pictures
 * and packages; DemoImport then places them in the real folder, where the category pictures are
 * drawn directly. The stamp is written last, so in a fresh folder isBuilt stays false until all
 * the rest has succeeded.
 */
#include "catalogbuilder.h"

#include "catalogueart.h"
#include "democatalogue.h"
#include "demoimport.h"
#include "demopackages.h"
#include "passwordhash.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QSaveFile>
#include <QTemporaryDir>

#include <cstdio>

namespace velserver {

namespace {

constexpr int JpegQuality = 85;
// Light PNG compression: drawing the catalogue at first start is dominated
// by deflate, and these pictures are small anyway.
constexpr int PngQuality = 80;
constexpr qint64 ExtraFileChunk = 1 << 20;
constexpr int PartialSuffixBytes = 6;

QByteArray stampText()
{
    // isBuilt compares this text whole, so raising ContentVersion makes a folder drawn under
    // another version count as not built.
    return "velstore demo catalogue " + QByteArray::number(CatalogBuilder::ContentVersion) + "\n";
}

bool ensureFolder(const QString &path, QString *error)
{
    if (QDir().mkpath(path))
        return true;
    *error = QStringLiteral("Cannot create folder %1").arg(path);
    return false;
}

bool writeFile(const QString &path, const QByteArray &content, QFileDevice::Permissions extra,
               QString *error)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size() ||
        !file.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    // Done after commit, when the file exists under its final name. The extra bits are added to
    // its mode, so an empty set changes nothing.
    QFile::setPermissions(path, QFile::permissions(path) | extra);
    return true;
}

bool replaceFile(const QString &from, const QString &to, QString *error)
{
    // QFile::rename would refuse a target that exists, while on POSIX std::rename replaces it in
    // one step. Both names must lie on the same file system, as a ".part-" name beside its target
    // does.
    if (std::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return true;
    *error = QStringLiteral("Cannot move %1 into place").arg(to);
    return false;
}

} // namespace

CatalogBuilder::CatalogBuilder(const QString &filesDir) : m_filesDir(filesDir) {}

bool CatalogBuilder::isBuilt() const
{
    QFile stamp(QDir(m_filesDir).filePath(QString::fromLatin1(StampFile)));
    return stamp.open(QIODevice::ReadOnly) && stamp.readAll() == stampText();
}

bool CatalogBuilder::build(const DemoCatalogue &catalogue, QString *error)
{
    // The cast also gives null when there is no application object, so both that case and a bare
    // QCoreApplication end in a message instead of a failure inside QtGui.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        *error = QStringLiteral("Drawing the catalogue needs a QGuiApplication");
        return false;
    }
    if (!ensureFolder(m_filesDir, error))
        return false;
    // Drawn beside the folder's content, so nothing is served half made.
    QTemporaryDir drawn(QDir(m_filesDir).filePath(QStringLiteral(".demo-XXXXXX")));
    if (!drawn.isValid()) {
        *error =
            QStringLiteral("Cannot create a folder in %1: %2").arg(m_filesDir, drawn.errorString());
        return false;
    }
    // With the temporary folder as its files folder, this builder resolves the same record paths
    // to the drawn sources that the outer one resolves to their final places. The folder goes away
    // with drawn when build returns.
    CatalogBuilder sources(drawn.path());
    if (!sources.drawSources(catalogue, error) ||
        !DemoImport::placeFiles(catalogue, sources, *this, error) ||
        !drawCategoryPictures(catalogue, error))
        return false;
    return writeFile(QDir(m_filesDir).filePath(QString::fromLatin1(StampFile)), stampText(), {},
                     error);
}

bool CatalogBuilder::drawSources(const DemoCatalogue &catalogue, QString *error)
{
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        *error = QStringLiteral("Drawing the catalogue needs a QGuiApplication");
        return false;
    }
    return ensureFolder(m_filesDir, error) && drawAppPictures(catalogue, error) &&
           buildPackages(catalogue, error);
}

QString CatalogBuilder::fileForServerPath(const QString &serverPath) const
{
    // Joined as plain text, so serverPath has to begin with a slash. QDir::filePath would take
    // such a path as absolute and return it without the folder.
    return m_filesDir + serverPath;
}

QString CatalogBuilder::packageFile(const QString &packageName) const
{
    // Once a release package is set, the self-update name leads to that file, wherever it lies;
    // other names stay in the packages folder.
    if (!m_releasePackage.isEmpty() && packageName == QLatin1String(SelfUpdatePackage))
        return m_releasePackage;
    return QDir(m_filesDir)
        .filePath(QString::fromLatin1(PackagesFolder) + QLatin1Char('/') + packageName);
}

bool CatalogBuilder::saveImage(const QImage &image, const QString &serverPath, QString *error)
{
    const QString path = fileForServerPath(serverPath);
    if (!ensureFolder(QFileInfo(path).absolutePath(), error))
        return false;
    // The ending alone picks the format, and in lower case: a path meant to hold a JPEG must end
    // in ".jpg".
    const bool jpeg = serverPath.endsWith(QLatin1String(".jpg"));
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) ||
        !image.save(&file, jpeg ? "JPEG" : "PNG", jpeg ? JpegQuality : PngQuality) ||
        !file.commit()) {
        *error = QStringLiteral("Cannot save picture %1").arg(path);
        return false;
    }
    return true;
}

bool CatalogBuilder::drawAppPictures(const DemoCatalogue &catalogue, QString *error)
{
    for (int i = 0; i < catalogue.apps.size(); ++i) {
        const AppRecord &app = catalogue.apps.at(i).record;
        if (!saveImage(CatalogueArt::icon(i, app.name), app.icon, error))
            return false;
        for (int shot = 0; shot < app.screenshots.size(); ++shot) {
            if (!saveImage(CatalogueArt::screenshot(i, app.name, shot), app.screenshots.at(shot),
                           error))
                return false;
        }
    }
    return true;
}

bool CatalogBuilder::drawCategoryPictures(const DemoCatalogue &catalogue, QString *error)
{
    for (int i = 0; i < catalogue.categories.size(); ++i) {
        const Category &category = catalogue.categories.at(i);
        if (!saveImage(CatalogueArt::categoryImage(i, category.name), category.image, error))
            return false;
    }
    return true;
}

bool CatalogBuilder::buildPackages(const DemoCatalogue &catalogue, QString *error)
{
    if (!ensureFolder(QDir(m_filesDir).filePath(QString::fromLatin1(PackagesFolder)), error))
        return false;
    constexpr QFileDevice::Permissions executable =
        QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    for (const DemoApp &app : catalogue.apps) {
        const QString path = packageFile(app.record.packageFile);
        if (app.package == PackageKind::PlainExecutable) {
            if (!writeFile(path, DemoPackages::programScript(app), executable, error))
                return false;
            continue;
        }
        // Written aside and moved into place, so that a server sharing this
        // folder never serves half an archive.
        const QString partial = path + QStringLiteral(".part-") + randomHex(PartialSuffixBytes);
        if (!ZipWriter(DemoPackages::zipEntries(app)).write(partial, error) ||
            !replaceFile(partial, path, error)) {
            // Reached after a failed write as well as a failed move; otherwise the partial archive
            // could stay in the packages folder.
            QFile::remove(partial);
            return false;
        }
    }
    return true;
}

// Makes a filler file of the given size from the letters a to z. A file that already has that
// length is kept without reading its content. Each full chunk starts again at "a", and as 1048576
// leaves 22 when divided by 26, the run breaks there: "v" is followed by "a".
bool CatalogBuilder::writeExtraFile(const QString &name, qint64 size, QString *error)
{
    const QString path = packageFile(name);
    // A missing file reports size 0 too, so for a wanted size of 0 the second test decides.
    if (QFileInfo(path).size() == size && QFileInfo::exists(path))
        return true;
    if (!ensureFolder(QFileInfo(path).absolutePath(), error))
        return false;
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    QByteArray chunk(int(std::min(size, ExtraFileChunk)), '\0');
    for (int i = 0; i < chunk.size(); ++i)
        chunk[i] = char('a' + i % 26);
    for (qint64 left = size; left > 0;) {
        const qint64 piece = std::min<qint64>(left, chunk.size());
        // Leaving the loop is enough: QSaveFile remembers the write error, so commit below fails,
        // discards the file and the error is reported there.
        if (file.write(chunk.constData(), piece) != piece)
            break;
        left -= piece;
    }
    if (!file.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace velserver

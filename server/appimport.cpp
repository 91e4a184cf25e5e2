/*
 * Turns an operator's choices for one app into served files and a stored record. checkArguments
 * looks at the fields and source files alone. addTo reads the store's apps and categories, has
 * recordFor build the record and placeFiles copy the pictures and the package to the paths it
 * names, and stores the record last. A step that fails leaves its message in error and ends the
 * import.
 */
#include "appimport.h"

#include "catalogbuilder.h"
#include "democatalogue.h"
#include "storedatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>

namespace velserver {

namespace {

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);
const QByteArray JpegSignature("\xff\xd8\xff", 3);
constexpr int MaxNameLength = 100;
const QString DefaultVersion = QStringLiteral("1.0");

QByteArray head(const QString &file)
{
    QFile in(file);
    // The longer signature sets the length, so both kinds can be told from one read. A file that
    // cannot be opened gives no bytes and counts as neither.
    return in.open(QIODevice::ReadOnly) ? in.read(PngSignature.size()) : QByteArray();
}

// "png", "jpg", or empty when the file is neither.
QString pictureKind(const QString &file)
{
    const QByteArray start = head(file);
    if (start.startsWith(PngSignature))
        return QStringLiteral("png");
    if (start.startsWith(JpegSignature))
        return QStringLiteral("jpg");
    return {};
}

// Copies piece by piece, so a large package need not fit in memory: 150 KiB goes as 64, 64 and 22.
// Returning before commit makes QSaveFile drop its temporary file and leaves an earlier target as
// it was.
bool copyWhole(const QString &source, const QString &target, QString *error)
{
    QFile in(source);
    if (!QDir().mkpath(QFileInfo(target).absolutePath()) || !in.open(QIODevice::ReadOnly)) {
        *error = QStringLiteral("Cannot copy %1 to %2").arg(source, target);
        return false;
    }
    // Moved into place whole: a server reading the folder never sees half.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly)) {
        *error = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    while (!in.atEnd()) {
        const QByteArray piece = in.read(AppImport::CopyPieceBytes);
        // An empty piece before the end is a failed read; without this test the loop could go on
        // forever.
        if (piece.isEmpty() || out.write(piece) != piece.size()) {
            *error = QStringLiteral("Cannot copy %1 to %2").arg(source, target);
            return false;
        }
    }
    if (!out.commit()) {
        *error = QStringLiteral("Cannot write %1: %2").arg(target, out.errorString());
        return false;
    }
    // A program stays executable; otherwise the copy is the server's to read,
    // whatever the source's mode.
    constexpr QFileDevice::Permissions executable =
        QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther;
    // Only adds bits to the mode the target already has: 0644 becomes 0755. The source's other
    // mode bits are not carried over.
    if (in.permissions().testFlag(QFileDevice::ExeOwner))
        QFile::setPermissions(target, QFile::permissions(target) | executable);
    return true;
}

// An id that is not a number converts to 0 and so does not count: apps 3, 12 and "demo" lead to
// 13, an empty store to 1. Gaps below the highest id are not filled.
QString nextId(const QList<AppRecord> &apps)
{
    qint64 highest = 0;
    for (const AppRecord &app : apps)
        highest = std::max(highest, app.id.toLongLong());
    return QString::number(highest + 1);
}

// The first category in list order that fits wins: ids must match exactly, names in any case. An
// empty wish fits the first one, but still finds nothing when the list is empty.
std::optional<QString> findCategory(const QList<Category> &categories, const QString &wanted)
{
    for (const Category &category : categories) {
        if (wanted.isEmpty() || category.id == wanted ||
            category.name.compare(wanted, Qt::CaseInsensitive) == 0)
            return category.id;
    }
    return std::nullopt;
}

} // namespace

bool AppImport::isPlainId(const QString &text)
{
    // The id becomes part of picture paths such as /images/shots/7-1.png, so a slash or a leading
    // dot must not pass: "v1.2" matches, ".." fails on its first character.
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_-][A-Za-z0-9._-]{0,63}$"));
    return plain.match(text).hasMatch();
}

bool AppImport::isSafeFileName(const QString &name)
{
    // The first character is held tighter than in an id, but spaces may follow it: "My App
    // 1.2.zip" matches, "-x.zip" and ".hidden" do not.
    static const QRegularExpression safe(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9._ -]{0,99}$"));
    return safe.match(name).hasMatch();
}

bool AppImport::checkArguments(QString *error) const
{
    if (package.isEmpty() || icon.isEmpty() || name.trimmed().isEmpty()) {
        *error = QStringLiteral("add-app needs --package, --icon and --name");
        return false;
    }
    if (name.size() > MaxNameLength) {
        *error = QStringLiteral("--name is longer than %1 characters").arg(MaxNameLength);
        return false;
    }
    if (!QFileInfo(package).isFile() || !isSafeFileName(QFileInfo(package).fileName())) {
        *error = QStringLiteral("--package %1 is not a readable file with a plain name "
                                "(letters, digits, '.', '_', '-', spaces)")
                     .arg(package);
        return false;
    }
    if (pictureKind(icon) != QLatin1String("png")) {
        *error = QStringLiteral("--icon %1 is not a PNG file").arg(icon);
        return false;
    }
    for (const QString &shot : screenshots) {
        if (pictureKind(shot).isEmpty()) {
            *error = QStringLiteral("--screenshot %1 is not a PNG or JPEG file").arg(shot);
            return false;
        }
    }
    // parsePrice is called here for its sign alone: below zero means the text is no price. An
    // empty price passes and becomes 0 cents in recordFor.
    if (!price.isEmpty() && parsePrice(price) < 0) {
        *error = QStringLiteral("--price %1 is not a price such as 4.99").arg(price);
        return false;
    }
    if (!id.isEmpty() && !isPlainId(id)) {
        *error = QStringLiteral("--id %1 is not a plain id").arg(id);
        return false;
    }
    return true;
}

std::optional<AppRecord> AppImport::addTo(StoreDatabase *database, const CatalogBuilder &files,
                                          QString *error) const
{
    const auto apps = database->apps();
    const auto categories = database->categories();
    if (!apps || !categories) {
        *error = database->lastError();
        return std::nullopt;
    }
    std::optional<AppRecord> app = recordFor(*apps, *categories, error);
    // The files are in place before the record names them.
    if (!app || !placeFiles(*app, files, error))
        return std::nullopt;
    if (!database->putApp(*app)) {
        *error = database->lastError();
        return std::nullopt;
    }
    return app;
}

std::optional<AppRecord> AppImport::recordFor(const QList<AppRecord> &apps,
                                              const QList<Category> &categories,
                                              QString *error) const
{
    AppRecord app;
    app.id = id.isEmpty() ? nextId(apps) : id;
    app.packageFile = QFileInfo(package).fileName();
    // Both the id and the package name must be new, because placeFiles replaces whatever file
    // already has the target name, which would swap another app's download or pictures.
    for (const AppRecord &existing : apps) {
        if (existing.id == app.id) {
            *error = QStringLiteral("there is an app %1 already").arg(app.id);
            return std::nullopt;
        }
        if (existing.packageFile == app.packageFile) {
            *error = QStringLiteral("app %1 has the package %2 already")
                         .arg(existing.id, app.packageFile);
            return std::nullopt;
        }
    }
    const std::optional<QString> categoryId = findCategory(categories, category);
    if (!categoryId) {
        *error = QStringLiteral("there is no category %1").arg(category);
        return std::nullopt;
    }
    app.name = name.trimmed();
    app.description = description;
    app.version = version.trimmed().isEmpty() ? DefaultVersion : version.trimmed();
    app.exeName = exeName.isEmpty() ? app.packageFile : exeName;
    app.categoryId = *categoryId;
    app.priceCents = price.isEmpty() ? 0 : parsePrice(price);
    app.created = created.isValid() ? created.toUTC() : QDateTime::currentDateTimeUtc();
    app.downloads = downloads;
    app.rateSum = seedRateSum;
    app.rateCount = seedRateCount;
    app.icon = iconPath(app.id);
    // Shots are numbered from 1 and get the extension of their content, not of their source name:
    // for app 7, a JPEG called front.png in second place is served as /images/shots/7-2.jpg.
    for (int i = 0; i < screenshots.size(); ++i) {
        const QString kind = pictureKind(screenshots.at(i));
        if (kind.isEmpty()) {
            *error =
                QStringLiteral("--screenshot %1 is not a PNG or JPEG file").arg(screenshots.at(i));
            return std::nullopt;
        }
        app.screenshots.append(
            QStringLiteral("/images/shots/%1-%2.%3").arg(app.id).arg(i + 1).arg(kind));
    }
    return app;
}

bool AppImport::placeFiles(const AppRecord &app, const CatalogBuilder &files, QString *error) const
{
    if (!copyWhole(icon, files.fileForServerPath(app.icon), error))
        return false;
    // Sources and served paths are paired by index, in the order recordFor appended them; the
    // second bound covers a record that lists fewer paths.
    for (int i = 0; i < screenshots.size() && i < app.screenshots.size(); ++i) {
        if (!copyWhole(screenshots.at(i), files.fileForServerPath(app.screenshots.at(i)), error))
            return false;
    }
    return copyWhole(package, files.packageFile(app.packageFile), error);
}

} // namespace velserver

#include "applicationfont.h"

#include <QApplication>
#include <QFile>
#include <QFontDatabase>

namespace {
// Debian's package of faces with the dialog font's metrics. Its bold file
// only widens the letters without thickening them, so bold text looks
// regular; without it the toolkit draws bold by thickening the regular face,
// which also keeps bold captions inside their boxes.
const char *const CompatibleFaceDirectory = "/usr/share/wine/fonts/";
const char *const CompatibleFaceNames[] = {"tahoma.ttf"};
} // namespace

QStringList ApplicationFont::compatibleFaceFiles()
{
    QStringList files;
    for (const char *name : CompatibleFaceNames)
        files << QLatin1String(CompatibleFaceDirectory) + QLatin1String(name);
    return files;
}

void ApplicationFont::registerFaces()
{
    if (QFontDatabase::hasFamily(QLatin1String(DialogFamily)))
        return;
    for (const QString &file : compatibleFaceFiles()) {
        if (QFile::exists(file))
            QFontDatabase::addApplicationFont(file);
    }
}

QString ApplicationFont::chosenFamily()
{
    for (const char *family : {DialogFamily, FallbackFamily}) {
        if (QFontDatabase::hasFamily(QLatin1String(family)))
            return QLatin1String(family);
    }
    return QString();
}

QFont ApplicationFont::font()
{
    return font(chosenFamily());
}

QFont ApplicationFont::font(const QString &family)
{
    QFont font = QGuiApplication::font();
    if (!family.isEmpty())
        font.setFamilies({family});
    font.setPointSize(PointSize);
    return font;
}

void ApplicationFont::apply(const QString &family)
{
    QApplication::setFont(font(family));
}

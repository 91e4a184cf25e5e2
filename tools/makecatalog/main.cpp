// Draws the demo catalogue's pictures and packs its packages into a folder,
// the same files the server makes at its first start (its --files-dir).
#include "catalogbuilder.h"
#include "democatalogue.h"

#include <QGuiApplication>
#include <QTextStream>

using namespace velserver;

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTextStream err(stderr);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2 || arguments.at(1).startsWith(QLatin1Char('-'))) {
        err << "Usage: velstore-makecatalog <files-dir>\n";
        return 2;
    }
    QString error;
    if (!CatalogBuilder(arguments.at(1)).build(demoCatalogue(), &error)) {
        err << "velstore-makecatalog: " << error << "\n";
        return 1;
    }
    return 0;
}

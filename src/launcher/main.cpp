// velstore: runs VelStore in the user's data folder (see launcher.h).
#include "launcher.h"

#include <QCoreApplication>
#include <QStandardPaths>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QCoreApplication application(argc, argv);
    // The data folder is named after the program: ~/.local/share/VelStore.
    QCoreApplication::setApplicationName(QStringLiteral("VelStore"));
    Launcher launcher(QCoreApplication::applicationDirPath(),
                      QStringLiteral(VEL_LAUNCHER_PROGRAM_DIR),
                      QStringLiteral(VEL_LAUNCHER_SHARE_DIR));
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    if (!launcher.prepare(folder)) {
        QTextStream(stderr) << launcher.error() << Qt::endl;
        return 1;
    }
    launcher.linkUserGuide(folder);
    const int status = launcher.run(folder, QCoreApplication::arguments().mid(1));
    if (!launcher.error().isEmpty())
        QTextStream(stderr) << launcher.error() << Qt::endl;
    return status;
}

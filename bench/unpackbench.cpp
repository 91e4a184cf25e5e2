// velbench-unpack ZIP FOLDER: unpacks the archive into the folder with the
// client's ZipUnpacker and exits, so that it is timed as a whole process as
// bsdtar is.

#include "install/zipunpacker.h"

#include <QCoreApplication>
#include <QDir>

#include <cstdio>

int main(int argc, char *argv[])
{
    // No application object: bsdtar has none either, and ZipUnpacker needs
    // only QtCore.
    if (argc != 3) {
        std::fprintf(stderr, "usage: velbench-unpack ZIP FOLDER\n");
        return 2;
    }
    const QString zip = QString::fromLocal8Bit(argv[1]);
    const QString target = QString::fromLocal8Bit(argv[2]);
    if (!QDir().mkpath(target)) {
        std::fprintf(stderr, "velbench-unpack: cannot make %s\n", argv[2]);
        return 1;
    }
    const ZipUnpacker::Result outcome = ZipUnpacker::unpack(zip, target);
    if (outcome != ZipUnpacker::Result::Done) {
        std::fprintf(stderr, "velbench-unpack: %s\n", ZipUnpacker::describe(outcome));
        return 1;
    }
    return 0;
}

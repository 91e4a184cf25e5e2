// A second reference for the start-up benchmark: the client's first frame
// rebuilt from a window copy (velbench startup --copy-window FILE) with plain
// Qt widgets and the program's pictures, already decoded. It links the same
// libraries and loads the fonts on a worker as the program does, but runs
// none of the program's window, registry or services. Prints the time of its
// first completed frame and quits, as the minimal window does: what it takes
// is what showing that window costs by itself.
//
//   velbench-replay COPY [--no-style-sheets] [--empty NAME,...] [--picture PNG]
//
// leave out every style sheet, or the children of the widgets of those
// object names (the tiles of "gridPage0" and "favPanel", say), to tell what
// each part of the window costs. --picture shows a picture of the window
// (velbench startup --grab PNG) over all of it, decoded on a worker: with
// "--empty MainWindow", the least any program with these libraries does to
// show the same pixels.

#include "benchutil.h"
#include "firstpaintwatcher.h"
#include "windowcopy.h"

#include "app/fontwarmup.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPixmap>
#include <QWidget>

#include <cstdio>
#include <thread>

int main(int argc, char *argv[])
{
    if (argc < 2) {
        std::fprintf(stderr,
                     "usage: velbench-replay COPY [--no-style-sheets] [--empty NAME,...]\n");
        return 2;
    }
    QFile file(QString::fromLocal8Bit(argv[1]));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "velbench-replay: cannot read %s\n", argv[1]);
        return 2;
    }
    const QByteArray copy = file.readAll();
    FontWarmUp fonts;
    QApplication app(argc, argv);
    fonts.applicationReady();
    FirstPaintWatcher watcher([] {
        BenchUtil::reportFirstPaint();
        QCoreApplication::quit();
    });
    app.installEventFilter(&watcher);
    const QStringList args = QCoreApplication::arguments();
    // Decoded while the window is made; started after the application
    // object, as the program's own picture worker is.
    const QString picturePath = BenchUtil::option(args, QStringLiteral("picture"));
    QImage picture;
    std::thread decoder;
    if (!picturePath.isEmpty())
        decoder = std::thread([&] { picture = QImage(picturePath, "PNG"); });
    WindowCopy::Options options;
    options.styleSheets = !args.contains(QStringLiteral("--no-style-sheets"));
    options.empty = BenchUtil::option(args, QStringLiteral("empty"))
                        .split(QLatin1Char(','), Qt::SkipEmptyParts);
    std::unique_ptr<QWidget> window = WindowCopy::build(copy, options);
    if (!window) {
        std::fprintf(stderr, "velbench-replay: %s is not a window copy\n", argv[1]);
        return 2;
    }
    if (decoder.joinable()) {
        decoder.join();
        if (picture.isNull()) {
            std::fprintf(stderr, "velbench-replay: cannot read the picture\n");
            return 2;
        }
        auto *label = new QLabel(window.get());
        label->setGeometry(0, 0, picture.width(), picture.height());
        label->setPixmap(QPixmap::fromImage(std::move(picture)));
    }
    window->show();
    const int status = QApplication::exec();
    fonts.wait();
    return status;
}

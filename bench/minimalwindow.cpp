// The reference of the start-up benchmark: the least a Qt Widgets program
// does to show a 675 by 500 window. Prints the time of its first completed
// frame and quits. With --label the window shows one line of text, which
// tells what loading the fonts costs.

#include "benchutil.h"
#include "firstpaintwatcher.h"

#include <QApplication>
#include <QLabel>
#include <QWidget>

namespace {
constexpr int WindowWidth = 675;
constexpr int WindowHeight = 500;
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    FirstPaintWatcher watcher([] {
        BenchUtil::reportFirstPaint();
        QCoreApplication::quit();
    });
    app.installEventFilter(&watcher);
    QWidget window;
    window.setFixedSize(WindowWidth, WindowHeight);
    if (QCoreApplication::arguments().contains(QStringLiteral("--label")))
        new QLabel(QStringLiteral("Velmor"), &window);
    window.show();
    return QApplication::exec();
}

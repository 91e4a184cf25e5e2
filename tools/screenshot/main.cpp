// velshot OUTPUT_DIR: grabs the main window and the message dialog over a
// desktop-coloured backdrop, so that their translucent corners and the title
// strip show as they would on screen. Run it from a scratch folder: the main
// window reads and writes its files in the working directory.
#include "app/mainwindow.h"
#include "app/velmessagebox.h"
#include "headset/velengine.h"

#include <QApplication>
#include <QDir>
#include <QPainter>
#include <QPixmap>
#include <QTextStream>

namespace {
const QColor Desktop(0x3A, 0x4A, 0x5C);

QImage onDesktop(QWidget &widget, int margin)
{
    const QPixmap shot = widget.grab();
    QImage image(shot.size() + QSize(2 * margin, 2 * margin), QImage::Format_ARGB32);
    QPainter backdrop(&image);
    QLinearGradient gradient(0, 0, image.width(), image.height());
    gradient.setColorAt(0, Desktop.lighter(125));
    gradient.setColorAt(1, Desktop);
    backdrop.fillRect(image.rect(), gradient);
    backdrop.end();
    QPainter painter(&image);
    painter.drawPixmap(margin, margin, shot);
    return image;
}

bool shootWindow(const QDir &out)
{
    MainWindow window(nullptr);
    window.show();
    QApplication::processEvents();
    return onDesktop(window, 24).save(out.filePath(QStringLiteral("window.png")), "PNG");
}

bool shootDialog(const QDir &out, const QString &name, const QString &text, int buttons)
{
    VelMessageBox box(text, buttons, nullptr);
    box.show();
    QApplication::processEvents();
    const bool saved = onDesktop(box, 16).save(out.filePath(name), "PNG");
    box.hide();
    return saved;
}
} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() != 2 || !QDir(args.at(1)).exists()) {
        QTextStream(stderr) << "usage: velshot OUTPUT_DIR\n";
        return 2;
    }
    const QDir out(QDir(args.at(1)).absolutePath());
    VelEngine::instance().load();
    bool ok = shootWindow(out);
    ok = shootDialog(out, QStringLiteral("dialog-question.png"),
                     QStringLiteral("Some apps are being downloaded. Do you want to stop them?"),
                     VelMessageBox::Yes | VelMessageBox::No) &&
         ok;
    ok = shootDialog(out, QStringLiteral("dialog-error.png"),
                     QStringLiteral("Error! Problem occurs when requesting data!"),
                     VelMessageBox::Ok) &&
         ok;
    return ok ? 0 : 1;
}

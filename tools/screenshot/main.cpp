// velshot OUTPUT_DIR: grabs the message dialog over a desktop-coloured
// backdrop, so that its translucent corners show as they would on screen.
#include "app/velmessagebox.h"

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
    image.fill(Desktop);
    QPainter painter(&image);
    painter.drawPixmap(margin, margin, shot);
    return image;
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
    const QDir out(args.at(1));
    bool ok = shootDialog(out, QStringLiteral("dialog-question.png"),
                          QStringLiteral("Some apps are being downloaded. Do you want to stop them?"),
                          VelMessageBox::Yes | VelMessageBox::No);
    ok = shootDialog(out, QStringLiteral("dialog-error.png"),
                     QStringLiteral("Error! Problem occurs when requesting data!"),
                     VelMessageBox::Ok) &&
         ok;
    return ok ? 0 : 1;
}

#include "titlebutton.h"

#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QPixmap>
#include <QPushButton>
#include <QUrl>

namespace {
constexpr int GlyphSize = 16;
const char *const UserGuide = "VelStore_UserGuide.pdf";

QPushButton *makeButton(QWidget *parent, const char *name, const char *icon, int x)
{
    auto *button = new QPushButton(parent);
    button->setObjectName(QLatin1String(name));
    button->move(x, 0);
    // Through the pixmap cache, where start-up puts it decoded.
    button->setIcon(QIcon(QPixmap(QLatin1String(icon))));
    button->resize(GlyphSize, GlyphSize);
    button->setFlat(true);
    return button;
}
} // namespace

TitleButton::TitleButton(QWidget *parent) : QWidget(parent)
{
    m_helpButton = makeButton(this, "helpButton", HelpPicture, 1);
    m_minimizeButton = makeButton(this, "minimizeButton", MinimizePicture, 18);
    m_closeButton = makeButton(this, "closeButton", ClosePicture, 35);
    connect(m_helpButton, &QPushButton::clicked, this, &TitleButton::helpClicked);
    connect(m_minimizeButton, &QPushButton::clicked, this, &TitleButton::minimizeClicked);
    connect(m_closeButton, &QPushButton::clicked, this, &TitleButton::closeClicked);
}

void TitleButton::closeClicked()
{
    emit closeProgram();
}

// Also called directly by the main window for F1, so it must not rely on a click having happened.
void TitleButton::helpClicked()
{
    // Relative to the working directory, as the guide ships beside store.xml.
    // A missing guide is passed over quietly, without a desktop error window.
    const QString guide = QDir::current().absoluteFilePath(QLatin1String(UserGuide));
    if (QFileInfo::exists(guide))
        QDesktopServices::openUrl(QUrl::fromLocalFile(guide));
}

void TitleButton::minimizeClicked()
{
    // window() is the top-level ancestor; minimising this child widget itself would not minimise
    // the program.
    if (QWidget *top = window())
        top->setWindowState(Qt::WindowMinimized);
}

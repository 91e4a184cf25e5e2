/*
 * Builds four labels at fixed places and fills them through two independent setters: setApp()
 * changes the icon and name, setPathText() the path. Neither touches the other's labels, so a
 * caller moving to another page's record and path needs both. The record is held weakly: once it
 * is deleted app() gives null, while the labels keep what they last showed.
 */
#include "view/velpathpane.h"

#include "app/velstyle.h"

#include <QLabel>
#include <QPixmap>

namespace {
const char *const TransparentStyle = "background-color:transparent";
const char *const LabelStyle = "QWidget {background-color:transparent}";
} // namespace

VelPathPane::VelPathPane(QWidget *parent) : QWidget(parent)
{
    // Created first, so the labels made after it are stacked above the picture.
    m_backgroundLabel = new QLabel(this);
    m_backgroundLabel->setPixmap(QPixmap(QLatin1String(BackgroundPicture)));
    m_backgroundLabel->setGeometry(0, 0, 530, 21);
    VelStyle::setSheet(m_backgroundLabel, QString::fromLatin1(TransparentStyle));

    m_iconLabel = new QLabel(this);
    m_iconLabel->setGeometry(5, 3, IconSide, IconSide);
    VelStyle::setSheet(m_iconLabel, QString::fromLatin1(TransparentStyle));

    m_nameLabel = new QLabel(this);
    m_nameLabel->setGeometry(26, 3, 44, 16);
    m_nameLabel->setObjectName(QStringLiteral("pathLabel"));
    VelStyle::setSheet(m_nameLabel, QString::fromLatin1(LabelStyle));

    m_pathLabel = new QLabel(this);
    m_pathLabel->setGeometry(92, 3, 320, 16);
    m_pathLabel->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_pathLabel->setObjectName(QStringLiteral("pathLabel2"));
    VelStyle::setSheet(m_pathLabel, QString::fromLatin1(LabelStyle));
}

void VelPathPane::setApp(VelApp *app)
{
    m_app = app;
    const QString iconPath = app ? app->iconPath() : QString();
    // Stays null for no record, an empty path or a failed load, which removes the previous
    // record's icon.
    QPixmap icon;
    // Only local and resource pictures; a web address loads nothing here.
    if (!iconPath.isEmpty() && icon.load(iconPath))
        icon = icon.scaled(IconSide, IconSide, Qt::IgnoreAspectRatio);
    m_iconLabel->setPixmap(icon);
    const QString name = app ? app->name() : QString();
    m_nameLabel->setText(name);
    m_nameLabel->setToolTip(name);
}

void VelPathPane::setPathText(const QString &text)
{
    m_pathText = text;
    m_pathLabel->setText(text);
    m_pathLabel->setToolTip(text);
}

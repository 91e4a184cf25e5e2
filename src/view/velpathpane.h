#pragma once

#include <QPointer>
#include <QWidget>

#include "model/velapp.h"

class QLabel;

// The breadcrumb bar above the page area: the icon and name of the record the
// page was opened from, then the page's path text.
class VelPathPane : public QWidget
{
    Q_OBJECT
public:
    static constexpr int IconSide = 16;
    static constexpr const char *BackgroundPicture = ":/res/thanh-rating.png";

    explicit VelPathPane(QWidget *parent = nullptr);

    void setApp(VelApp *app);
    void setPathText(const QString &text);
    VelApp *app() const { return m_app.data(); }
    QString pathText() const { return m_pathText; }

    QLabel *iconLabel() const { return m_iconLabel; }
    QLabel *nameLabel() const { return m_nameLabel; }
    QLabel *pathLabel() const { return m_pathLabel; }

private:
    QLabel *m_backgroundLabel = nullptr;
    QLabel *m_iconLabel = nullptr;
    QLabel *m_nameLabel = nullptr;
    QLabel *m_pathLabel = nullptr;
    QPointer<VelApp> m_app;
    QString m_pathText;
};

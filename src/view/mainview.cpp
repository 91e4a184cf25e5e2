#include "mainview.h"

#include "app/velstyle.h"

#include <QLabel>

namespace {
constexpr int ViewWidth = 675;
constexpr int ViewHeight = 480;
} // namespace

MainView::MainView(QWidget *parent) : QWidget(parent)
{
    setStyleSheet(VelStyle::loadStyleSheet());
    m_background = new QLabel(this);
    m_background->setObjectName(QStringLiteral("lbBG"));
    m_background->move(0, 0);
    m_background->resize(ViewWidth, ViewHeight);
    m_background->setFocusPolicy(Qt::WheelFocus);
}

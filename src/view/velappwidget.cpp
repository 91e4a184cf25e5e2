#include "view/velappwidget.h"

VelAppWidget::VelAppWidget(VelApp *app, QWidget *parent, VelAppWidget *previous)
    : VelAppWidget(app, QString(), parent, previous)
{}

VelAppWidget::VelAppWidget(VelApp *app, QString path, QWidget *parent, VelAppWidget *previous)
    : QWidget(parent), m_path(std::move(path)), m_app(app), m_previous(previous)
{
    resize(PageWidth, PageHeight);
}

// The next page is owned: it goes with this one unless the chain has been
// unlinked for closing.
VelAppWidget::~VelAppWidget()
{
    delete m_next.data();
}

void VelAppWidget::setNext(VelAppWidget *page)
{
    if (m_next && m_next != page)
        delete m_next.data();
    m_next = page;
}

bool VelAppWidget::showNext()
{
    if (!m_next)
        return false;
    hide();
    emit switchWidget(m_next);
    return true;
}

void VelAppWidget::openPage(int index)
{
    VelAppWidget *page = createPage(index);
    if (!page)
        return;
    setNext(page);
    page->setCurrentPage(index);
    showNext();
}

void VelAppWidget::closeChain()
{
    aboutToClose();
    if (VelAppWidget *previous = m_previous) {
        // Unlinked first, so that deleting the opener does not take this page
        // with it before its own announcement.
        if (previous->m_next == this)
            previous->m_next = nullptr;
        previous->closeChain();
    }
    emit appWidgetCloseEvent(this);
}

VelAppWidget *VelAppWidget::createPage(int)
{
    return nullptr;
}

void VelAppWidget::aboutToClose() {}

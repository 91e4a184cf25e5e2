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
    if (m_next && m_next->m_deletionHolds == 0)
        delete m_next.data();
    else if (m_next)
        m_next->m_disposed = true;
}

void VelAppWidget::setNext(VelAppWidget *page)
{
    if (m_next && m_next != page)
        disposePage(m_next);
    m_next = page;
}

void VelAppWidget::disposePage(VelAppWidget *page)
{
    if (!page || page->m_disposed)
        return;
    page->m_disposed = true;
    page->hide();
    if (page->m_deletionHolds == 0)
        page->deleteLater();
}

void VelAppWidget::holdDeletion()
{
    ++m_deletionHolds;
}

void VelAppWidget::releaseDeletion()
{
    if (m_deletionHolds > 0 && --m_deletionHolds == 0 && m_disposed)
        deleteLater();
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

#include "backingstorewarmup.h"

#include <QBackingStore>
#include <QImage>
#include <QWidget>

#include <cstdint>

#ifdef __linux__
#include <sys/mman.h>
#include <unistd.h>
#endif

BackingStoreWarmUp::~BackingStoreWarmUp()
{
    wait();
}

void BackingStoreWarmUp::start(QWidget *window)
{
    wait();
    window->winId();
    QBackingStore *store = window->backingStore();
    if (!store)
        return;
    store->resize(window->size());
    const auto *image = dynamic_cast<const QImage *>(store->paintDevice());
    if (!image || image->isNull())
        return;
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
    // Only maps the pages: the memory's content stays as it is, so the GUI
    // thread may paint into it meanwhile.
    const auto pageMask = ~(std::uintptr_t(sysconf(_SC_PAGESIZE)) - 1);
    const auto first = reinterpret_cast<std::uintptr_t>(image->constBits());
    const std::uintptr_t begin = first & pageMask;
    const std::uintptr_t end = first + std::uintptr_t(image->sizeInBytes());
    m_thread = std::thread([begin, end] {
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
    });
#endif
}

void BackingStoreWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

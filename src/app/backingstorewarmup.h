#pragma once

#include <thread>

class QWidget;

// The window's backing store is a megabyte or more of fresh memory, which
// the first paint pass clears and so faults in page by page on the GUI
// thread. Made before the window is shown, its pages are mapped by a worker
// while the GUI thread shows the window. Where the kernel cannot populate
// memory, the store is only made a moment earlier.
class BackingStoreWarmUp
{
public:
    BackingStoreWarmUp() = default;
    ~BackingStoreWarmUp();
    BackingStoreWarmUp(const BackingStoreWarmUp &) = delete;
    BackingStoreWarmUp &operator=(const BackingStoreWarmUp &) = delete;

    // Before show(): makes the window's native window and its backing store.
    void start(QWidget *window);
    void wait();

private:
    std::thread m_thread;
};

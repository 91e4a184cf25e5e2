#include "serviceworkers.h"

namespace velserver {

ServiceWorkers::ServiceWorkers(int threads, QObject *parent) : QObject(parent)
{
    m_pool.setMaxThreadCount(threads);
    // A worker keeps its database connection for as long as it lives.
    m_pool.setExpiryTimeout(-1);
}

ServiceWorkers::~ServiceWorkers()
{
    m_pool.waitForDone();
}

} // namespace velserver

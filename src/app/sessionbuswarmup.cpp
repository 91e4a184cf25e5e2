#include "sessionbuswarmup.h"

#include <QAccessible>
#include <QDBusConnection>
#include <QGuiApplication>

SessionBusWarmUp::~SessionBusWarmUp()
{
    wait();
}

bool SessionBusWarmUp::platformUsesBus()
{
    const QString platform = QGuiApplication::platformName();
    return platform == QLatin1String("xcb") || platform == QLatin1String("wayland");
}

void SessionBusWarmUp::start()
{
    if (m_thread.joinable() || !platformUsesBus())
        return;
    // The connection is shared: the bridge's own call gets this one.
    m_thread = std::thread([] { QDBusConnection::sessionBus(); });
}

void SessionBusWarmUp::startAccessibility()
{
    if (platformUsesBus())
        QAccessible::isActive();
}

void SessionBusWarmUp::wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

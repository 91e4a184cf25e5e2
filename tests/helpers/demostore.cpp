#include "demostore.h"

DemoStore::DemoStore(Relay relay) : m_relay(relay) {}

// The relay goes before the server it stands in front of.
DemoStore::~DemoStore()
{
    m_proxy.reset();
}

bool DemoStore::start(const QStringList &serverOptions)
{
    m_proxy.reset();
    m_error.clear();
    if (!m_server.start(serverOptions)) {
        m_error = m_server.error();
        return false;
    }
    if (m_relay == Recorded) {
        m_proxy = std::make_unique<RecordingProxy>(m_server.baseUrl());
        if (!m_proxy->listen()) {
            m_error = QStringLiteral("the relay cannot listen");
            return false;
        }
    }
    if (!use()) {
        m_error = QStringLiteral("cannot write VelStore.ini");
        return false;
    }
    return true;
}

bool DemoStore::use()
{
    if (m_proxy)
        m_proxy->clear();
    return DemoServer::writeSettings(baseUrl());
}

QString DemoStore::signIn()
{
    return DemoServer::signIn(QLatin1String(UserId), QLatin1String(Password));
}

QString DemoStore::baseUrl() const
{
    return m_proxy ? m_proxy->baseUrl() : m_server.baseUrl();
}

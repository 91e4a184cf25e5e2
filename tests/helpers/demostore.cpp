/*
 * Runs the demo server, optionally with a recording relay in front, and writes whichever address
 * applies into the client's settings. The static calls take no store object: they build real
 * client requests that go wherever the current settings point, so start() or use() has to come
 * first.
 */
#include "demostore.h"

#include "ws/systeminfo.h"
#include "ws/wsrequestbuilder.h"
#include "ws/wsresponseparser.h"

DemoStore::DemoStore(Relay relay) : m_relay(relay) {}

// The relay goes before the server it stands in front of.
DemoStore::~DemoStore()
{
    m_proxy.reset();
}

bool DemoStore::start(const QStringList &serverOptions)
{
    // A relay from an earlier start holds the old server address, so it goes before the server
    // starts again.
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
    // baseUrl() prefers the relay, so it must already be listening here for its port to be known.
    return DemoServer::writeSettings(baseUrl());
}

QString DemoStore::signIn()
{
    return DemoServer::signIn(QLatin1String(UserId), QLatin1String(Password));
}

QString DemoStore::downloadLink(const QString &appId, const QString &token)
{
    SystemInfo info;
    int code = wsResponseParser::TransportFailure;
    QString link;
    const bool ok = wsResponseParser::WS_GenDownloadLink(
        wsRequestBuilder::WS_GenDownloadLink(QLatin1String(UserId), appId, token, info.osVersion(),
                                             info.bits()),
        code, link);
    // A parsed reply is not enough: with code 2, for example, the link is dropped and the result
    // is empty.
    return ok && code <= 1 ? link : QString();
}

VelGlobalApp *DemoStore::appRecord(const QString &appId, const QString &token)
{
    int code = wsResponseParser::TransportFailure;
    VelGlobalApp *app = nullptr;
    wsResponseParser::WS_GetAppInfor(
        wsRequestBuilder::WS_GetAppInfor(QLatin1String(UserId), appId, token), code, app);
    return app;
}

QString DemoStore::baseUrl() const
{
    return m_proxy ? m_proxy->baseUrl() : m_server.baseUrl();
}

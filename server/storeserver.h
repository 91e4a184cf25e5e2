#pragma once

#include "monotonicclock.h"
#include "serveroptions.h"

#include <QObject>
#include <QString>

#include <memory>

class QTemporaryFile;

namespace velserver {

class CatalogBuilder;
class DownloadTickets;
class ServiceWorkers;
class SessionStore;
class StoreDatabase;
class StoreHttpServer;
class StoreService;
class StoreSite;

// The whole demo store: database (seeded when empty), pictures and packages
// (made when missing), sessions and the HTTP server on 127.0.0.1.
class StoreServer : public QObject
{
    Q_OBJECT

public:
    explicit StoreServer(const ServerOptions &options, MonotonicClock clock = systemWallClock(),
                         QObject *parent = nullptr);
    ~StoreServer() override;

    bool start(QString *error);

    quint16 port() const { return m_port; }
    // "http://127.0.0.1:<port>" (the address listened on), no trailing slash.
    QString baseUrl() const;
    // --public-url, else baseUrl(): the start of every link handed out.
    QString publicUrl() const;

private:
    bool prepareCatalogue(QString *error);
    bool prepareExtraFile(QString *error);
    bool prepareRelease(QString *error);
    bool raiseNewerVersions(QString *error);

    ServerOptions m_options;
    MonotonicClock m_clock;
    std::unique_ptr<StoreDatabase> m_database;
    std::unique_ptr<CatalogBuilder> m_files;
    // The packed --release-dir, removed when the server stops.
    std::unique_ptr<QTemporaryFile> m_release;
    std::unique_ptr<SessionStore> m_sessions;
    std::unique_ptr<DownloadTickets> m_tickets;
    std::unique_ptr<ServiceWorkers> m_workers;
    std::unique_ptr<StoreService> m_service;
    std::unique_ptr<StoreSite> m_site;
    std::unique_ptr<StoreHttpServer> m_http;
    quint16 m_port = 0;
};

} // namespace velserver

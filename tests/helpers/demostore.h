#pragma once

#include "demoserver.h"
#include "recordingproxy.h"

#include <QString>
#include <QStringList>

#include <memory>

class VelGlobalApp;

// The demo store as the store of the client: "VelStore.ini" in the working
// directory points at it. Recorded, a RecordingProxy stands in front of it
// and sees every service call.
//
//   DemoStore slow;
//   QVERIFY2(slow.start({"--latency-ms", "400"}), qPrintable(slow.error()));
//   const QString token = slow.signIn();
//
//   DemoStore m_store{DemoStore::Recorded};   // a test's member
//   QVERIFY(m_store.use());                   // in init(): no calls recorded yet
//   QCOMPARE(m_store.proxy()->count("WS_SearchApps"), 1);
class DemoStore
{
public:
    enum Relay
    {
        Direct,
        Recorded
    };

    // The demo user the store is made with.
    static constexpr const char *UserId = "demo";
    static constexpr const char *Password = "demo";

    explicit DemoStore(Relay relay = Direct);
    ~DemoStore();
    DemoStore(const DemoStore &) = delete;
    DemoStore &operator=(const DemoStore &) = delete;

    // Starts the server with the given options (and the relay) and points
    // the settings at it. False, with error() set, on failure.
    bool start(const QStringList &serverOptions = {});
    // Points the settings at this store again and forgets the calls
    // recorded so far.
    bool use();
    // Signs the demo user in at the store of the settings; the token, or empty.
    static QString signIn();
    // The demo user's link to the app's package, asked for as the client
    // does; empty when the store gives none.
    static QString downloadLink(const QString &appId, const QString &token);
    // The store's record of the app for the demo user (the caller's), or null.
    static VelGlobalApp *appRecord(const QString &appId, const QString &token);

    // The address the client is given: the relay's when there is one.
    QString baseUrl() const;
    // Null when the store is direct.
    RecordingProxy *proxy() const { return m_proxy.get(); }
    DemoServer &server() { return m_server; }
    QString error() const { return m_error; }

private:
    Relay m_relay;
    DemoServer m_server;
    std::unique_ptr<RecordingProxy> m_proxy;
    QString m_error;
};

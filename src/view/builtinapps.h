#pragma once

#include <memory>

class VelApp;
class VelLocalApp;

// The entries that are no installed apps (Store, Home, Search, CQ) and their records.
class BuiltInApps
{
public:
    static constexpr const char *CqId = "VEL004";
    static constexpr const char *StoreId = "VEL001";
    static constexpr const char *SearchId = "VEL002";
    static constexpr const char *HomeId = "VEL000";
    static constexpr const char *CqIcon = ":/res/04.png";
    static constexpr const char *StoreIcon = ":/res/01.png";
    static constexpr const char *CqTitle = "CQ";
    static constexpr const char *StoreTitle = "Store";

    BuiltInApps();
    ~BuiltInApps();
    BuiltInApps(const BuiltInApps &) = delete;
    BuiltInApps &operator=(const BuiltInApps &) = delete;

    VelLocalApp *store() const { return m_store.get(); }
    VelLocalApp *home() const { return m_home.get(); }
    VelLocalApp *search() const { return m_search.get(); }
    VelLocalApp *cq() const { return m_cq.get(); }

    // True when the app is the built-in entry with this id.
    static bool is(const VelApp *app, const char *id);

private:
    std::unique_ptr<VelLocalApp> m_store;
    std::unique_ptr<VelLocalApp> m_home;
    std::unique_ptr<VelLocalApp> m_search;
    std::unique_ptr<VelLocalApp> m_cq;
};

/*
 * Builds the records of the four fixed entries once and owns them for its lifetime; callers get
 * plain pointers that must not outlive it.
 */
#include "view/builtinapps.h"

#include "model/vellocalapp.h"

namespace {

std::unique_ptr<VelLocalApp> builtIn(const char *id, const char *title, const QString &icon,
                                     const QString &folder, const QString &exe)
{
    return std::make_unique<VelLocalApp>(QLatin1String(id), QLatin1String(title), icon, folder, exe,
                                         QString(), QString(), VelLocalApp::NoPanel, false);
}

} // namespace

BuiltInApps::BuiltInApps()
{
    const QString show = QStringLiteral("show.exe");
    m_cq = builtIn(CqId, CqTitle, QLatin1String(CqIcon), QStringLiteral("CQ"), show);
    m_store = builtIn(StoreId, StoreTitle, QLatin1String(StoreIcon), QStringLiteral("Store"), show);
    m_home =
        builtIn(HomeId, "Home", QStringLiteral(":/res/home-1.png"), QStringLiteral("Home"), show);
    // Search has no icon, folder or executable, so its record cannot be launched.
    m_search = builtIn(SearchId, "Search", QString(), QString(), QString());
}

// Defined here, where VelLocalApp is complete, as the unique_ptr members require.
BuiltInApps::~BuiltInApps() = default;

// A null app matches no id.
bool BuiltInApps::is(const VelApp *app, const char *id)
{
    return app && app->id() == QLatin1String(id);
}

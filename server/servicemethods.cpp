/*
 * Checks a parsed request against a fixed table of the calls the server accepts. checkServiceCall
 * looks the method up with findServiceMethod, then walks the table's parameters and the request's
 * side by side, stopping at the first difference with an error text. A request that passes becomes
 * a ServiceCall holding its values by name and a pointer into the table, which is built once and
 * not changed afterwards.
 */
#include "servicemethods.h"

#include "requestdocument.h"

namespace velserver {

namespace {

// The longest accepted number, 999999999, fits a 32-bit int (at most 2147483647), while ten digits
// might not. That is what lets ServiceCall::integer() convert without checking for failure.
constexpr int MaxIntegerDigits = 9;

ParamSpec text(const char *name)
{
    return {QString::fromLatin1(name), ParamType::Text};
}

ParamSpec integer(const char *name)
{
    return {QString::fromLatin1(name), ParamType::Integer};
}

// The order within each entry is binding: checkServiceCall refuses a request that sends "token"
// before "rate" to WS_UpdateRate. Ids such as appid and catid are text, so they reach the handlers
// without a digit check.
QList<MethodSpec> buildMethods()
{
    const ReplyKind flat = ReplyKind::Flat;
    const ReplyKind data = ReplyKind::Data;
    return {
        {"WS_Authenticate", {text("userid"), text("password")}, flat},
        {"WS_Logout", {text("userid"), text("token")}, flat},
        {"WS_BoughtAppsCount", {text("userid"), text("pattern"), text("token")}, flat},
        {"WS_BoughtApps",
         {text("userid"), text("pattern"), integer("from"), integer("to"), text("token")},
         data},
        {"WS_GenDownloadLink",
         {text("userid"), text("appid"), text("token"), text("os"), text("bits")},
         flat},
        {"WS_SearchAppsCount",
         {text("userid"), text("pattern"), text("catid"), text("token")},
         flat},
        {"WS_SearchApps",
         {text("userid"), text("pattern"), text("catid"), integer("from"), integer("to"),
          text("token")},
         data},
        {"WS_Getcategories", {text("userid"), text("token")}, data},
        {"WS_GetTopRatedApp",
         {text("userid"), text("categoryid"), integer("from"), integer("to"), text("token")},
         data},
        {"WS_GetTopDownloadedApp",
         {text("userid"), text("categoryid"), integer("from"), integer("to"), text("token")},
         data},
        {"WS_GetNewestApp",
         {text("userid"), text("categoryid"), integer("from"), integer("to"), text("token")},
         data},
        {"WS_GetAppInfor", {text("userid"), text("appid"), text("token")}, data},
        {"WS_UpdateRate", {text("userid"), text("appid"), integer("rate"), text("token")}, flat},
    };
}

} // namespace

const QList<MethodSpec> &serviceMethods()
{
    // Built on the first call; C++ makes that initialisation safe between threads. The list must
    // stay unmodified, since findServiceMethod hands out pointers to its elements.
    static const QList<MethodSpec> methods = buildMethods();
    return methods;
}

// The match is exact, including case. The table owns the result; null means the name is unknown.
const MethodSpec *findServiceMethod(const QString &name)
{
    for (const MethodSpec &method : serviceMethods()) {
        if (method.name == name)
            return &method;
    }
    return nullptr;
}

bool isPlainInteger(const QString &text)
{
    // An empty text would pass the loop below, and toInt() would later turn it into 0.
    if (text.isEmpty() || text.size() > MaxIntegerDigits)
        return false;
    // Comparing with '0' and '9' rather than using isDigit() keeps out digits of other scripts.
    // Signs and spaces fail too: "007" passes, "-1" and " 5" do not.
    for (const QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

CallCheck checkServiceCall(const RequestDocument &document)
{
    CallCheck check;
    check.methodName = document.method;
    const MethodSpec *method = findServiceMethod(document.method);
    if (!method) {
        check.error = QStringLiteral("Unknown method \"%1\"").arg(document.method);
        return check;
    }
    const QList<ParamSpec> &specs = method->params;
    for (int i = 0; i < specs.size(); ++i) {
        // Must come before at(i), which needs a valid index when the request carries too few
        // parameters.
        if (i >= document.params.size()) {
            check.error = QStringLiteral("Missing parameter \"%1\"").arg(specs.at(i).name);
            return check;
        }
        const auto &[name, value] = document.params.at(i);
        if (name != specs.at(i).name) {
            // Positions are reported from 1. Both names go into one arg() call, so a "%3" inside a
            // name is not taken for a placeholder.
            check.error = QStringLiteral("Parameter %1 must be \"%2\", not \"%3\"")
                              .arg(i + 1)
                              .arg(specs.at(i).name, name);
            return check;
        }
        if (specs.at(i).type == ParamType::Integer && !isPlainInteger(value)) {
            check.error = QStringLiteral("Parameter \"%1\" must be a whole number").arg(name);
            return check;
        }
        check.call.values.insert(name, value);
    }
    // The loop has matched the leading parameters, so the first surplus one sits at index
    // specs.size(): for WS_Logout, with two, that is index 2.
    if (document.params.size() > specs.size()) {
        check.error = QStringLiteral("Unexpected parameter \"%1\"")
                          .arg(document.params.at(specs.size()).first);
        return check;
    }
    // Set only after every check. A refused call may already hold some values but has a null
    // method, so look at ok first.
    check.call.method = method;
    check.ok = true;
    return check;
}

} // namespace velserver

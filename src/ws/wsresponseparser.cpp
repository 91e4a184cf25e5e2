/*
 * Sends a request document through wsInteraction and turns the XML reply into an error code plus a
 * token, count, link, apps or categories. Each WS_ method goes through callService, which makes
 * the call, hands the text to a parse method and records the outcome in ServiceFailure. Parsing
 * starts in findStruct; flat replies are then read member by member in readFlat, data replies
 * through readDataReply, which expects the status members ahead of the data. A false return means
 * that the call failed, the reply was unusable or an error code stopped the reading.
 */
#include "wsresponseparser.h"

#include "model/velcategory.h"
#include "model/velglobalapp.h"
#include "ws/storeurls.h"
#include "ws/wsinteraction.h"

#include <QDomDocument>
#include <QHash>
#include <QXmlStreamReader>

#include <cmath>
#include <limits>

namespace {
constexpr double RateRounding = 0.5;
// Stands for a missing USER_RATE; buildApp tests for it, so a reply that itself sends -1 is
// treated as missing too.
constexpr int NoUserRate = -1;

const QString ErrorCodeName = QStringLiteral("error_code");
const QString ErrorMsgName = QStringLiteral("error_msg");
const QString TokenName = QStringLiteral("token");

// What a reply must be before it is handed to the DOM: well formed, without
// a DTD (so no entity can be declared, let alone expanded), not too deep and
// not too large.
bool isAcceptableDocument(const QString &reply)
{
    if (reply.size() > wsInteraction::MaxReplyBytes)
        return false;
    QXmlStreamReader reader(reply);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > wsResponseParser::MaxReplyDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            break;
        }
    }
    // atEnd() is also true after an error, so a cut-off or empty reply is told apart only here.
    return !reader.hasError();
}

// The reply's struct: from the document element's first child, first
// children downward until an element named "struct". Null when there is
// none or the reply is unusable (then *usable is false).
QDomElement findStruct(const QString &reply, QDomDocument &document, bool *usable)
{
    *usable = isAcceptableDocument(reply) && bool(document.setContent(reply));
    if (!*usable)
        return QDomElement();
    // Only first children are followed: a comment or text ahead of the struct ends the walk with a
    // null element, although *usable stays true. The document element itself is not tested.
    QDomNode node = document.documentElement().firstChild();
    while (!node.isNull()) {
        if (node.isElement() && node.nodeName() == QLatin1String("struct"))
            return node.toElement();
        node = node.firstChild();
    }
    return QDomElement();
}

QString memberName(const QDomElement &member)
{
    return member.firstChildElement(QStringLiteral("name")).text();
}

QString memberText(const QDomElement &member)
{
    return member.firstChildElement(QStringLiteral("value")).text();
}

bool isStatusMember(const QString &name)
{
    return name == ErrorCodeName || name == ErrorMsgName || name == TokenName;
}

using Fields = QHash<QString, QString>;

// Adds the field members from `first` on (a later one wins).
void readFields(const QDomElement &first, Fields &fields)
{
    for (QDomElement member = first; !member.isNull(); member = member.nextSiblingElement())
        fields.insert(memberName(member), memberText(member));
}

// The fields of an app-list or category member: its value's nested struct.
Fields nestedFields(const QDomElement &member)
{
    // A member without a value, or whose value does not open with a struct, gives no fields
    // instead of an error; buildApp then falls back to its defaults.
    Fields fields;
    const QDomNode nested = member.firstChildElement(QStringLiteral("value")).firstChild();
    if (nested.isElement() && nested.nodeName() == QLatin1String("struct"))
        readFields(nested.firstChildElement(), fields);
    return fields;
}

// An absent field stays an empty string, so that it is not mistaken for a path equal to the bare
// base URL. The parts are joined with no separator added.
QString prefixed(const Fields &fields, const QString &name, const QString &baseUrl)
{
    const auto it = fields.constFind(name);
    return it == fields.constEnd() ? QString() : baseUrl + it.value();
}

// `absent` covers only a missing field; one that is present but unreadable gives 0. USER_RATE "x"
// is therefore 0, not -1.
int intField(const Fields &fields, const QString &name, int absent)
{
    const auto it = fields.constFind(name);
    return it == fields.constEnd() ? absent : it.value().toInt();
}

// Decides what a missing USER_RATE becomes: AppList keeps -1, AppInfor takes the app's rounded
// rate.
enum class UserRateRule
{
    AppList,
    AppInfor
};

// Returns a new object that nothing here deletes; its pointer goes out to the caller of the parse
// method. Absent text fields become empty strings.
VelGlobalApp *buildApp(const QString &id, const Fields &fields, const QString &baseUrl,
                       UserRateRule rule)
{
    auto *app = new VelGlobalApp(
        id, fields.value(QStringLiteral("NAME")), prefixed(fields, QStringLiteral("ICON"), baseUrl),
        fields.value(QStringLiteral("EXE_NAME")), fields.value(QStringLiteral("DESCRIPTION")),
        fields.value(QStringLiteral("VERSION")));

    const auto rate = fields.constFind(QStringLiteral("RATE"));
    const int rateValue = rate == fields.constEnd() ? 0 : wsResponseParser::roundedRate(*rate);
    int userRate = intField(fields, QStringLiteral("USER_RATE"), NoUserRate);
    // RATE "3.6" without USER_RATE gives a rate of 4 and here a user rate of 4 as well; under
    // AppList the user rate stays -1.
    if (rule == UserRateRule::AppInfor && userRate == NoUserRate)
        userRate = rateValue;
    const auto price = fields.constFind(QStringLiteral("PRICE"));

    app->setRate(rateValue);
    app->setUserRate(userRate);
    app->setScreenshotPaths(fields.value(QStringLiteral("SCREENSHOT")));
    app->setPrice(price == fields.constEnd() ? VelGlobalApp::NoPrice
                                             : wsResponseParser::priceValue(*price));
    app->setCreatedDate(fields.value(QStringLiteral("CREATED_DATE")));
    app->setCategoryId(fields.value(QStringLiteral("CATID")));
    app->setDownloadCount(intField(fields, QStringLiteral("NUM_OF_DOWNLOAD"), 0));
    // After the price: a free app counts as bought whatever this says.
    app->setBought(fields.value(QStringLiteral("HAS_BOUGHT")) == QLatin1String("Y"));
    app->setDownloaded(fields.value(QStringLiteral("HAS_DOWNLOAD")) == QLatin1String("Y"));
    return app;
}

// Flat replies: every member looked at; `stop` says when an error code ends
// the reading. Returns false when it stopped.
template <typename Stop, typename Result>
bool readFlat(const QString &reply, int &errorCode, Stop stop, const QString &resultName,
              Result result)
{
    QDomDocument document;
    bool usable = false;
    const QDomElement top = findStruct(reply, document, &usable);
    if (!usable) {
        errorCode = wsResponseParser::TransportFailure;
        return false;
    }
    // A usable document without a struct skips the loop and returns true with nothing set.
    for (QDomElement member = top.firstChildElement(); !member.isNull();
         member = member.nextSiblingElement()) {
        const QString name = memberName(member);
        if (name == ErrorCodeName) {
            const QString text = memberText(member);
            errorCode = wsResponseParser::errorCodeValue(text);
            // The code is already stored when the reading stops. A result member ahead of it has
            // been delivered, one after it is not read.
            if (stop(text, errorCode))
                return false;
        } else if (!resultName.isEmpty() && name == resultName) {
            result(memberText(member));
        }
    }
    return true;
}

// Compares the raw text: "2" stops, while "3" or "02" lets the reading go on, with the code stored
// all the same.
bool stopsOnExactTwo(const QString &text, int)
{
    return text == QLatin1String("2");
}

// 2 and above stop the reading; 0, 1, negative codes and unreadable text, which counts as 0, do
// not.
bool stopsAboveOne(const QString &, int code)
{
    return code > 1;
}

// Data replies: the status members, then the first data member (null when
// the reply ends before one). False when the reading must stop.
bool readStatus(const QDomElement &top, int &errorCode, QDomElement &firstData)
{
    // Stops at the first name that is not a status member. A status member after that point is
    // treated as data, so the status has to come first.
    QDomElement member = top.firstChildElement();
    for (; !member.isNull() && isStatusMember(memberName(member));
         member = member.nextSiblingElement()) {
        if (memberName(member) != ErrorCodeName)
            continue;
        errorCode = wsResponseParser::errorCodeValue(memberText(member));
        if (errorCode > 1)
            return false;
    }
    firstData = member;
    return true;
}

// Shared start of the data replies. Returns false with the code set when the
// reading ends here; `top` is null when there is nothing to read.
bool openDataReply(const QString &reply, QDomDocument &document, int &errorCode, QDomElement &top,
                   bool &result)
{
    errorCode = 0;
    bool usable = false;
    top = findStruct(reply, document, &usable);
    if (!usable) {
        errorCode = wsResponseParser::TransportFailure;
        result = false;
        return false;
    }
    // The return value says whether to read on, result what the parse method reports: a missing or
    // empty struct gives false here but leaves result true, which means no data and no error.
    result = true;
    return !top.isNull() && !top.firstChildElement().isNull();
}

// Data replies: `read` gets the first data member after the status members
// (null when the reply ends before one), unless the reading ended earlier.
template <typename Read> bool readDataReply(const QString &reply, int &errorCode, Read read)
{
    QDomDocument document;
    QDomElement top;
    bool result = true;
    if (!openDataReply(reply, document, errorCode, top, result))
        return result;
    QDomElement member;
    if (!readStatus(top, errorCode, member))
        return false;
    read(member);
    return true;
}

// A code sent by the store is no failure of the call: only TransportFailure is recorded, other
// codes give none.
ServiceFailure failureOfReading(int errorCode)
{
    return errorCode == wsResponseParser::TransportFailure ? ServiceFailure::notUnderstood()
                                                           : ServiceFailure::none();
}

// A body that came with an error status counts only when it is a reply
// document: some stores report their errors with status 500 and a document.
bool readableDespiteStatus(const wsInteraction &interaction, const QString &reply)
{
    // The body is parsed only if the status was the sole fault. A body that passes is parsed a
    // second time by the parse method.
    return interaction.failedOnStatusOnly() && wsResponseParser::isReplyDocument(reply);
}

template <typename Operation>
bool callService(const QString &document, int &errorCode, Operation parse)
{
    ServiceFailure::record(ServiceFailure::none());
    wsInteraction interaction;
    const QString reply = interaction.sendRequest(document);
    if (interaction.failed() && !readableDespiteStatus(interaction, reply)) {
        errorCode = wsResponseParser::TransportFailure;
        ServiceFailure::record(interaction.failure());
        return false;
    }
    // parse must run before the next line: it writes the errorCode that failureOfReading judges.
    // The callable therefore has to work on the same errorCode variable.
    const bool result = parse(reply);
    ServiceFailure::record(failureOfReading(errorCode));
    return result;
}
} // namespace

bool wsResponseParser::isReplyDocument(const QString &reply)
{
    QDomDocument document;
    bool usable = false;
    return !findStruct(reply, document, &usable).isNull() && usable;
}

// Text that is no integer, or one outside the range of int, gives 0 and so stops no reading.
int wsResponseParser::errorCodeValue(const QString &text)
{
    return text.toInt();
}

// Adds 0.5 and cuts off the fraction: "3.4" becomes 3.9 and then 3, "3.5" becomes 4. Unreadable
// text counts as 0.
int wsResponseParser::roundedRate(const QString &text)
{
    const double value = text.toDouble() + RateRounding;
    // Converting a double outside the range of int is undefined, so such values, infinity and NaN
    // give 0.
    if (!std::isfinite(value) || value <= double(std::numeric_limits<int>::min()) ||
        value >= double(std::numeric_limits<int>::max()))
        return 0;
    return int(value);
}

// Unreadable text gives 0. So does a number that a float cannot hold, such as "1e39" against a
// maximum of about 3.4e38.
float wsResponseParser::priceValue(const QString &text)
{
    const double value = text.toDouble();
    if (!std::isfinite(value) || std::fabs(value) > double(std::numeric_limits<float>::max()))
        return 0.0f;
    return float(value);
}

// errorCode is not cleared here, unlike in the other parse methods: without an error_code member
// it keeps the caller's value. A token ahead of code 2 is still stored.
bool wsResponseParser::parseAuthenticate(const QString &reply, int &errorCode, QString &token)
{
    return readFlat(reply, errorCode, stopsOnExactTwo, TokenName,
                    [&token](const QString &value) { token = value; });
}

bool wsResponseParser::parseStatus(const QString &reply, int &errorCode)
{
    errorCode = 0;
    return readFlat(reply, errorCode, stopsAboveOne, QString(), [](const QString &) {});
}

// count keeps its value when the reply has no COUNT; a COUNT that is not a number sets it to 0.
bool wsResponseParser::parseCount(const QString &reply, int &errorCode, int &count)
{
    errorCode = 0;
    return readFlat(reply, errorCode, stopsAboveOne, QStringLiteral("COUNT"),
                    [&count](const QString &value) { count = value.toInt(); });
}

// Only the text "2" stops the reading, so with code 3 the method returns true and link may be
// filled; the caller has to look at errorCode.
bool wsResponseParser::parseDownloadLink(const QString &reply, int &errorCode, QString &link)
{
    errorCode = 0;
    return readFlat(reply, errorCode, stopsOnExactTwo, QStringLiteral("url"),
                    [&link](const QString &value) { link = value; });
}

bool wsResponseParser::parseAppList(const QString &reply, const QString &baseUrl, int &errorCode,
                                    QList<VelGlobalApp *> &apps)
{
    return readDataReply(reply, errorCode, [&](QDomElement member) {
        // Apps are appended, so entries already in the list stay. Each data member gives one app,
        // whose id is the member's name.
        for (; !member.isNull(); member = member.nextSiblingElement())
            apps.append(
                buildApp(memberName(member), nestedFields(member), baseUrl, UserRateRule::AppList));
    });
}

bool wsResponseParser::parseCategories(const QString &reply, const QString &baseUrl, int &errorCode,
                                       QList<VelCategory *> &categories)
{
    return readDataReply(reply, errorCode, [&](QDomElement member) {
        for (; !member.isNull(); member = member.nextSiblingElement()) {
            const Fields fields = nestedFields(member);
            categories.append(
                new VelCategory(memberName(member), fields.value(QStringLiteral("CAT_NAME")),
                                prefixed(fields, QStringLiteral("CAT_IMAGE"), baseUrl)));
        }
    });
}

bool wsResponseParser::parseAppInfor(const QString &reply, const QString &baseUrl, int &errorCode,
                                     VelGlobalApp *&app)
{
    return readDataReply(reply, errorCode, [&](const QDomElement &member) {
        // Here the fields are direct members of the struct, not nested, and the id comes from
        // APPID. A reply with only status members still builds an app with empty fields; one
        // without a struct leaves app untouched.
        Fields fields;
        readFields(member, fields);
        app = buildApp(fields.value(QStringLiteral("APPID")), fields, baseUrl,
                       UserRateRule::AppInfor);
    });
}

bool wsResponseParser::WS_Authenticate(const QString &document, int &errorCode, QString &token)
{
    return callService(document, errorCode, [&](const QString &reply) {
        return parseAuthenticate(reply, errorCode, token);
    });
}

namespace {
// For calls that need only the code: true goes with a code of at most 1, false with a higher one
// or TransportFailure.
bool statusCall(const QString &document, int &errorCode)
{
    errorCode = 0;
    return callService(document, errorCode, [&](const QString &reply) {
        return wsResponseParser::parseStatus(reply, errorCode);
    });
}

bool countCall(const QString &document, int &errorCode, int &count)
{
    errorCode = 0;
    return callService(document, errorCode, [&](const QString &reply) {
        return wsResponseParser::parseCount(reply, errorCode, count);
    });
}
} // namespace

bool wsResponseParser::WS_Logout(const QString &document, int &errorCode)
{
    return statusCall(document, errorCode);
}

bool wsResponseParser::WS_UpdateRate(const QString &document, int &errorCode)
{
    return statusCall(document, errorCode);
}

bool wsResponseParser::WS_BoughtAppsCount(const QString &document, int &errorCode, int &count)
{
    return countCall(document, errorCode, count);
}

bool wsResponseParser::WS_SearchAppsCount(const QString &document, int &errorCode, int &count)
{
    return countCall(document, errorCode, count);
}

bool wsResponseParser::WS_GenDownloadLink(const QString &document, int &errorCode, QString &link)
{
    errorCode = 0;
    return callService(document, errorCode, [&](const QString &reply) {
        return parseDownloadLink(reply, errorCode, link);
    });
}

namespace {
// The base URL is looked up after the reply has come and prefixes the icon paths. On a false
// return nothing has been appended.
bool appListCall(const QString &document, int &errorCode, QList<VelGlobalApp *> &apps)
{
    errorCode = 0;
    return callService(document, errorCode, [&](const QString &reply) {
        return wsResponseParser::parseAppList(reply, StoreUrls::baseUrl(), errorCode, apps);
    });
}
} // namespace

bool wsResponseParser::WS_BoughtApps(const QString &document, int &errorCode,
                                     QList<VelGlobalApp *> &apps)
{
    return appListCall(document, errorCode, apps);
}

bool wsResponseParser::WS_SearchApps(const QString &document, int &errorCode,
                                     QList<VelGlobalApp *> &apps)
{
    return appListCall(document, errorCode, apps);
}

bool wsResponseParser::WS_GetTopRatedApp(const QString &document, int &errorCode,
                                         QList<VelGlobalApp *> &apps)
{
    return appListCall(document, errorCode, apps);
}

bool wsResponseParser::WS_GetTopDownloadedApp(const QString &document, int &errorCode,
                                              QList<VelGlobalApp *> &apps)
{
    return appListCall(document, errorCode, apps);
}

bool wsResponseParser::WS_GetNewestApp(const QString &document, int &errorCode,
                                       QList<VelGlobalApp *> &apps)
{
    return appListCall(document, errorCode, apps);
}

// A true return may come with no category appended, when the struct is missing or holds only
// status members.
bool wsResponseParser::WS_Getcategories(const QString &document, int &errorCode,
                                        QList<VelCategory *> &categories)
{
    errorCode = 0;
    return callService(document, errorCode, [&](const QString &reply) {
        return parseCategories(reply, StoreUrls::baseUrl(), errorCode, categories);
    });
}

// app is assigned only when a struct with members was read; start it at nullptr and test it even
// after a true return.
bool wsResponseParser::WS_GetAppInfor(const QString &document, int &errorCode, VelGlobalApp *&app)
{
    errorCode = 0;
    return callService(document, errorCode, [&](const QString &reply) {
        return parseAppInfor(reply, StoreUrls::baseUrl(), errorCode, app);
    });
}

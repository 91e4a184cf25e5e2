// Every reply reader over arbitrary reply text: no crash, no leak, and the
// out-parameters obey the error-code rules whatever the text.
#include "fuzzsupport.h"

#include "model/velcategory.h"
#include "model/velglobalapp.h"
#include "ws/wsresponseparser.h"

#include <QList>

namespace {
// Given to the list and detail readers; the flat readers in checkFlat() take no base address.
const QString Base = QStringLiteral("http://127.0.0.1:8080");

// The rule for each reader is the same: returning false means it stopped, and then the code must
// be above 1, because 1 and below count as success.
void checkFlat(const QString &reply)
{
    int code = -7;
    QString token = QStringLiteral("unset");
    if (!wsResponseParser::parseAuthenticate(reply, code, token) && code <= 1)
        fuzz::fail("sign-in reply stopped with a success code", reply);

    if (!wsResponseParser::parseStatus(reply, code) && code <= 1)
        fuzz::fail("status reply stopped with a success code", reply);

    int count = -7;
    if (!wsResponseParser::parseCount(reply, code, count) && code <= 1)
        fuzz::fail("count reply stopped with a success code", reply);

    QString link = QStringLiteral("unset");
    if (!wsResponseParser::parseDownloadLink(reply, code, link) && code <= 1)
        fuzz::fail("link reply stopped with a success code", reply);
}

void checkAppList(const QString &reply)
{
    // The start value itself counts as success, so a reader that stops without setting the code is
    // caught.
    int code = -7;
    QList<VelGlobalApp *> apps;
    const bool read = wsResponseParser::parseAppList(reply, Base, code, apps);
    const bool failed = code > 1;
    const qsizetype count = apps.size();
    for (VelGlobalApp *app : std::as_const(apps)) {
        // What the tiles and pages read from every record.
        app->createdDate();
        // The results are dropped; the calls are there so that a record built from odd text is
        // also exercised after parsing.
        VelGlobalApp::splitScreenshotPaths(app->screenshotPaths());
    }
    // Records are freed even after a failed reply, so that a leak report points at the reader and
    // not at this check. The list keeps its dangling pointers, so only the count is used from here
    // on.
    qDeleteAll(apps);
    if (!read && !failed)
        fuzz::fail("app list stopped with a success code", reply);
    // Separate from the check above: a reader that returns true with code 5 and one record passes
    // that one and fails here.
    if (failed && count > 0)
        fuzz::fail("app list kept records of a failed reply", reply);
}

void checkCategories(const QString &reply)
{
    int code = -7;
    QList<VelCategory *> categories;
    const bool read = wsResponseParser::parseCategories(reply, Base, code, categories);
    const qsizetype count = categories.size();
    // Freed before the checks, as in checkAppList(), with the count taken beforehand.
    qDeleteAll(categories);
    if (!read && code <= 1)
        fuzz::fail("category list stopped with a success code", reply);
    if (code > 1 && count > 0)
        fuzz::fail("category list kept records of a failed reply", reply);
}

void checkAppInfor(const QString &reply)
{
    int code = -7;
    VelGlobalApp *app = nullptr;
    const bool read = wsResponseParser::parseAppInfor(reply, Base, code, app);
    // Noted before the delete, so that the pointer is not looked at afterwards. Deleting null is
    // harmless when no record was made.
    const bool made = app != nullptr;
    delete app;
    if (!read && code <= 1)
        fuzz::fail("app details stopped with a success code", reply);
    if (code > 1 && made)
        fuzz::fail("app details made a record of a failed reply", reply);
}

// No result is compared: these converters only have to get through any text without crashing.
void checkValues(const QString &text)
{
    wsResponseParser::errorCodeValue(text);
    wsResponseParser::roundedRate(text);
    wsResponseParser::priceValue(text);
}

// Each reader gets the same text, so each also meets replies meant for another one.
void checkReply(const QString &reply)
{
    checkFlat(reply);
    checkAppList(reply);
    checkCategories(reply);
    checkAppInfor(reply);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    fuzz::initApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray raw = fuzz::bytes(data, size);
    // The transport reads replies as Latin-1; UTF-8 reaches the rest of
    // Unicode, surrogates included.
    checkReply(QString::fromLatin1(raw));
    // The same bytes give different text: C3 A9 is two characters as Latin-1 but the single U+00E9
    // as UTF-8.
    checkReply(QString::fromUtf8(raw));
    // The cut to 64 bytes means at most 64 characters, since Latin-1 gives one character per byte.
    checkValues(QString::fromLatin1(raw.left(64)));
    return 0;
}

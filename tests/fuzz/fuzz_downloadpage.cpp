// The file address read from a download page: empty, or the store base URL
// followed by a path that begins with the file marker and holds no quote, so
// a page can choose the file but never the scheme, host or port.
#include "fuzzsupport.h"

#include "ws/storeurls.h"

#include <QUrl>

namespace {
const QString Base = QStringLiteral("http://127.0.0.1:8080");

void checkPage(const QString &page)
{
    const QString address = StoreUrls::fileAddressFromPage(page, Base);
    const QLatin1String marker(StoreUrls::FilePathMarker);
    const qsizetype start = page.indexOf(marker);
    const bool expected = start > 0 && page.indexOf(QLatin1Char('\''), start) >= 0;
    if (address.isEmpty() != !expected)
        fuzz::fail("an address was found where there is none, or missed", page);
    if (address.isEmpty())
        return;
    const QString path = address.mid(Base.size());
    if (!address.startsWith(Base) || !path.startsWith(marker) || path.contains(QLatin1Char('\'')))
        fuzz::fail("the address is not the base and the marked path", address);
    if (page.mid(start, path.size()) != path)
        fuzz::fail("the path is not the page's first marked path", address);

    const QUrl url(address);
    const QUrl base(Base);
    if (url.isValid() &&
        (url.scheme() != base.scheme() || url.host() != base.host() || url.port() != base.port()))
        fuzz::fail("the page changed where the file is fetched from", address);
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
    checkPage(QString::fromLatin1(raw));
    checkPage(QString::fromUtf8(raw));
    return 0;
}

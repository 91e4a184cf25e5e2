/*
 * Holds the catalogue's rules as functions without shared state: which apps a search finds, their
 * order, one page of them, and the text forms of prices, rates and versions. selectApps filters
 * into a new list, rankApps sorts a list in place, and pageOf cuts by position, so ranking must
 * come before paging. appFields joins an app with one user's state to make the reply fields.
 */
#include "catalogue.h"

#include <QRegularExpression>

#include <algorithm>

namespace velserver {

namespace {

constexpr int RateDecimals = 2;
constexpr qint64 CentsPerUnit = 100;

QString yesNo(bool value)
{
    return value ? QStringLiteral("Y") : QStringLiteral("N");
}

// Names that differ only in case are ordered by id, compared as text, so "10" comes before "9".
bool byName(const AppRecord &a, const AppRecord &b)
{
    const int order = a.name.compare(b.name, Qt::CaseInsensitive);
    return order != 0 ? order < 0 : a.id < b.id;
}

} // namespace

QString plainText(const QString &markup)
{
    static const QRegularExpression tag(QStringLiteral("<[^>]*>"));
    QString text = markup;
    // A space takes the tag's place so that words on either side do not join: "one<br>two" becomes
    // "one two". Tags go before entities are decoded, otherwise an escaped "&lt;b&gt;" would turn
    // into a tag and be lost.
    text.replace(tag, QStringLiteral(" "));
    text.replace(QLatin1String("&lt;"), QLatin1String("<"));
    text.replace(QLatin1String("&gt;"), QLatin1String(">"));
    text.replace(QLatin1String("&quot;"), QLatin1String("\""));
    // Decoding the ampersand last keeps "&amp;lt;" as "&lt;" instead of decoding it twice.
    text.replace(QLatin1String("&amp;"), QLatin1String("&"));
    return text;
}

bool matchesPattern(const AppRecord &app, const QString &pattern)
{
    if (pattern.isEmpty())
        return true;
    return app.name.contains(pattern, Qt::CaseInsensitive) ||
           plainText(app.description).contains(pattern, Qt::CaseInsensitive);
}

// Keeps the order of the given list. The pattern is tested last because it may strip the markup of
// a whole description.
QList<AppRecord> selectApps(const QList<AppRecord> &apps, const QString &pattern,
                            const QString &categoryId)
{
    QList<AppRecord> selected;
    for (const AppRecord &app : apps) {
        if (!app.listed)
            continue;
        if (!categoryId.isEmpty() && app.categoryId != categoryId)
            continue;
        if (matchesPattern(app, pattern))
            selected.append(app);
    }
    return selected;
}

void rankApps(QList<AppRecord> *apps, Ranking ranking)
{
    // Ties fall through to name and then id, so apps with distinct ids have one fixed order and
    // successive pages neither repeat nor skip an app while the data stays the same.
    auto order = [ranking](const AppRecord &a, const AppRecord &b) {
        switch (ranking) {
        case Ranking::ByRating:
            if (a.averageRate() != b.averageRate())
                return a.averageRate() > b.averageRate();
            if (a.downloads != b.downloads)
                return a.downloads > b.downloads;
            break;
        case Ranking::ByDownloads:
            if (a.downloads != b.downloads)
                return a.downloads > b.downloads;
            break;
        case Ranking::Newest:
            if (a.created != b.created)
                return a.created > b.created;
            break;
        case Ranking::ByName:
            break;
        }
        return byName(a, b);
    };
    std::stable_sort(apps->begin(), apps->end(), order);
}

QList<AppRecord> pageOf(const QList<AppRecord> &apps, int from, int to)
{
    if (from < 1 || to < from || from > apps.size())
        return {};
    // With 15 apps, a request for 11 to 20 gives last 15 and so five items from index 10.
    const int last = std::min<qsizetype>(to, apps.size());
    return apps.mid(from - 1, last - from + 1);
}

QString formatPrice(qint64 cents)
{
    QString text = QString::number(cents / CentsPerUnit);
    const qint64 fraction = cents % CentsPerUnit;
    if (fraction != 0) {
        // The fraction is padded to two digits, so 405 gives "4.05" and not "4.5". It is not zero
        // here, so the trimming stops before it reaches the point.
        text += QLatin1Char('.') + QStringLiteral("%1").arg(fraction, 2, 10, QLatin1Char('0'));
        while (text.endsWith(QLatin1Char('0')))
            text.chop(1);
    }
    return text;
}

qint64 parsePrice(const QString &text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,7})(?:\\.([0-9]{1,2}))?$"));
    const QRegularExpressionMatch match = form.match(text);
    if (!match.hasMatch())
        return -1;
    // Filling on the right makes "4.5" count 50 cents, giving 450, and "4" count none, giving 400.
    // With at most seven digits before the point the sum cannot overflow.
    const QString fraction = match.captured(2).leftJustified(2, QLatin1Char('0'));
    return match.captured(1).toLongLong() * CentsPerUnit + fraction.toLongLong();
}

QString formatRate(double rate)
{
    return QString::number(rate, 'f', RateDecimals);
}

QString raisedVersion(const QString &version)
{
    // The lookahead refuses a run of digits with another digit after it, which leaves the last
    // number in the text.
    static const QRegularExpression lastNumber(QStringLiteral("([0-9]+)(?!.*[0-9])"));
    const QRegularExpressionMatch match = lastNumber.match(version);
    if (!match.hasMatch())
        return version + QStringLiteral(".1");
    QString raised = version;
    const QString number = match.captured(1);
    QString next = QString::number(number.toULongLong() + 1);
    // A number of more than nine digits is not added to but gets a "1" at its end, which still
    // makes it larger and avoids overflow: "1.2024010112" becomes "1.20240101121".
    if (number.size() > 9)
        next = number + QStringLiteral("1");
    return raised.replace(match.capturedStart(1), number.size(), next);
}

ReplyFields appFields(const AppRecord &app, const UserState &user)
{
    // A user rate of 0 means the user has not rated the app. HAS_BOUGHT is "Y" for free apps too,
    // because owns counts them as owned.
    return {
        {QStringLiteral("NAME"), app.name},
        {QStringLiteral("ICON"), app.icon},
        {QStringLiteral("EXE_NAME"), app.exeName},
        {QStringLiteral("SCREENSHOT"), app.screenshots.join(QStringLiteral("[]"))},
        {QStringLiteral("PRICE"), formatPrice(app.priceCents)},
        {QStringLiteral("DESCRIPTION"), app.description},
        {QStringLiteral("VERSION"), app.version},
        {QStringLiteral("RATE"), formatRate(app.averageRate())},
        {QStringLiteral("USER_RATE"), QString::number(user.rates.value(app.id, 0))},
        {QStringLiteral("CREATED_DATE"),
         app.created.toString(QString::fromLatin1(CreatedDateFormat))},
        {QStringLiteral("CATID"), app.categoryId},
        {QStringLiteral("NUM_OF_DOWNLOAD"), QString::number(app.downloads)},
        {QStringLiteral("HAS_BOUGHT"), yesNo(user.owns(app))},
        {QStringLiteral("HAS_DOWNLOAD"), yesNo(user.downloaded.contains(app.id))},
    };
}

} // namespace velserver

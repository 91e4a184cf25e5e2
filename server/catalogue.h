#pragma once

#include "replydocument.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace velserver {

struct Category
{
    QString id;
    QString name;
    // Server path of the category picture, beginning with "/".
    QString image;
};

struct AppRecord
{
    QString id;
    QString name;
    // May hold markup, e.g. <b>...</b>; replies carry it escaped as &lt;b&gt;.
    QString description;
    QString version;
    QString exeName;
    QString categoryId;
    // Server paths, beginning with "/".
    QString icon;
    QStringList screenshots;
    // File name inside the packages folder; also the name the client saves.
    QString packageFile;
    // Exact: whole cents, never a binary fraction.
    qint64 priceCents = 0;
    QDateTime created;
    qint64 downloads = 0;
    // Seeded votes plus the users' own rates.
    double rateSum = 0;
    int rateCount = 0;
    // Unlisted apps are reachable by id only (the throughput sample).
    bool listed = true;

    bool isFree() const { return priceCents <= 0; }
    double averageRate() const { return rateCount > 0 ? rateSum / rateCount : 0; }
};

// What one signed-in user has done with the catalogue.
struct UserState
{
    QSet<QString> bought;
    QSet<QString> downloaded;
    QHash<QString, int> rates;

    // Free apps count as owned.
    bool owns(const AppRecord &app) const { return app.isFree() || bought.contains(app.id); }
};

enum class Ranking
{
    ByName,
    ByRating,
    ByDownloads,
    Newest,
};

// The client reads CREATED_DATE with this pattern (the toolkit's date-time
// format); writing with the same pattern gives text it reads back.
inline constexpr const char *CreatedDateFormat = "MM/dd/yyyy HH:MM::SS";

// Text without tags and with the basic entities decoded, for searching.
QString plainText(const QString &markup);

// Case-insensitive match of the pattern in the name or the description text;
// an empty pattern matches everything.
bool matchesPattern(const AppRecord &app, const QString &pattern);

// Listed apps matching the pattern and, when categoryId is not empty, in that
// category.
QList<AppRecord> selectApps(const QList<AppRecord> &apps, const QString &pattern,
                            const QString &categoryId);

void rankApps(QList<AppRecord> *apps, Ranking ranking);

// Items from..to, one-based and inclusive, of the list; fewer at its end.
QList<AppRecord> pageOf(const QList<AppRecord> &apps, int from, int to);

// The upper-case fields of one app as the client reads them.
ReplyFields appFields(const AppRecord &app, const UserState &user);

// 499 -> "4.99", 450 -> "4.5", 500 -> "5".
QString formatPrice(qint64 cents);
// "4.99" -> 499; -1 when the text is not a price.
qint64 parsePrice(const QString &text);
QString formatRate(double rate);

// The version with its last number raised: "1.4.2" -> "1.4.3",
// "1.0.0.10b" -> "1.0.0.11b"; a version without digits gains ".1".
QString raisedVersion(const QString &version);

} // namespace velserver

/*
 * Works out download names and percentages from the arguments alone, keeping no state.
 * fileNameFromHeaders() starts from the default name and lets fileNameFromDisposition() read each
 * matching header. Whether a name is taken is asked through the caller's exists().
 */
#include "downloadrules.h"

#include <limits>

namespace {
constexpr int Hundred = 100;
// The opening double quote that follows "filename=".
constexpr int OpeningQuoteLength = 1;
} // namespace

QString DownloadRules::fileNameFromDisposition(const QString &value)
{
    const QLatin1String key(FileNameKey);
    const qsizetype p = value.indexOf(key);
    if (p <= 0)
        return QString();
    // In attachment; filename="a.zip" the key is at 12, so start is 12 + 9 + 1 = 22, the closing
    // quote is at 27 and five characters are taken. qMin() keeps start within a value that ends
    // right after the key.
    const qsizetype start = qMin(p + key.size() + OpeningQuoteLength, value.size());
    const qsizetype end = value.indexOf(QLatin1Char('"'), start);
    return end < 0 ? value.mid(start) : value.mid(start, end - start);
}

QString DownloadRules::fileNameFromHeaders(const QList<RawHeader> &headers)
{
    QString name = QLatin1String(DefaultFileName);
    for (const RawHeader &header : headers) {
        if (header.first != DispositionHeader)
            continue;
        const QString found = fileNameFromDisposition(QString::fromUtf8(header.second));
        if (!found.isNull())
            name = found;
    }
    return name;
}

QString DownloadRules::numberedName(const QString &name,
                                    const std::function<bool(const QString &)> &exists)
{
    if (!exists(name))
        return name;
    for (int n = 0;; ++n) {
        // The number goes in front, so the extension stays: "a.zip" becomes "0a.zip".
        const QString candidate = QString::number(n) + name;
        if (!exists(candidate))
            return candidate;
    }
}

int DownloadRules::percentage(qint64 received, qint64 total)
{
    if (total <= 0)
        return -1;
    received = qBound<qint64>(0, received, total);
    // For totals this large received * 100 could overflow, so the total is divided by 100 first.
    if (total > std::numeric_limits<qint64>::max() / Hundred)
        return static_cast<int>(qMin<qint64>(Hundred, received / (total / Hundred)));
    const qint64 pc = received * Hundred / total;
    return static_cast<int>(pc);
}

QString DownloadRules::extension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    // Without a dot lastIndexOf() gives -1, and mid(0) is the whole name; "Setup.EXE" gives "exe".
    return fileName.mid(dot + 1).toLower();
}

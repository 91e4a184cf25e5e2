#pragma once

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>

#include <functional>

// The rules of a download that depend on text and numbers only: naming the
// downloaded file, numbering it beside existing files, and the percentage.
class DownloadRules
{
public:
    using RawHeader = QPair<QByteArray, QByteArray>;

    static constexpr const char *DefaultFileName = "temp.rar";
    static constexpr const char *DispositionHeader = "Content-Disposition";
    static constexpr const char *FileNameKey = "filename=";
    static constexpr int FirstHttpErrorStatus = 400;

    // The file name a header value carries: the text after "filename=" (found
    // at a position above 0) and its opening quote, up to the next double
    // quote or the end. Null when the value names none.
    static QString fileNameFromDisposition(const QString &value);
    // The name of the downloaded file: that of the last "Content-Disposition"
    // header that names one, otherwise "temp.rar". The name is the server's
    // text; see SafeName before using it.
    static QString fileNameFromHeaders(const QList<RawHeader> &headers);
    // name itself when exists(name) is false, otherwise the first of
    // "0name", "1name", ... that does not exist.
    static QString numberedName(const QString &name,
                                const std::function<bool(const QString &)> &exists);
    // received * 100 / total, truncated and kept within 0..100; -1 when the
    // total is unknown (0 or less).
    static int percentage(qint64 received, qint64 total);
    // The text after the last "." in lower case; the whole name without one.
    static QString extension(const QString &fileName);
    // A status that makes a reply a failure, whatever its body.
    static bool isErrorStatus(int httpStatus) { return httpStatus >= FirstHttpErrorStatus; }
};

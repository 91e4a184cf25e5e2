/*
 * Turns text into Latin-1 bytes, with a substitute for what does not fit.
 */
#include "model/latin1text.h"

namespace {
constexpr ushort LastLatin1 = 0xff;
} // namespace

QByteArray Latin1Text::lossy(const QString &text)
{
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c.unicode() <= LastLatin1) {
            out.append(char(c.unicode()));
            continue;
        }
        // A pair is skipped as a whole; a surrogate without its partner gives one '?' too.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        out.append(Unmappable);
    }
    return out;
}

#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

// Shared set-up of the fuzz targets: one application object for the whole
// run, on the offscreen platform, with the library's debug chatter dropped
// (it would cost more than the inputs themselves).
namespace fuzz {
void initApplication();

// Stops the run with a message; libFuzzer then saves the input.
[[noreturn]] void fail(const char *what, const QString &detail = QString());

inline QByteArray bytes(const uint8_t *data, size_t size)
{
    return QByteArray(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
}
} // namespace fuzz

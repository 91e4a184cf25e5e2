#pragma once

#include <QtGlobal>

namespace velserver {

// How long and how much one connection may take, and how many may be open.
struct ConnectionLimits
{
    static constexpr qint64 DefaultMaxBodyBytes = 1024 * 1024;
    static constexpr int DefaultHeadTimeoutMs = 10 * 1000;
    static constexpr int DefaultIdleTimeoutMs = 60 * 1000;
    static constexpr int DefaultMaxConnections = 512;

    qint64 maxBodyBytes = DefaultMaxBodyBytes;
    // From the connection's start or a next request's first byte to the end
    // of its head.
    int headTimeoutMs = DefaultHeadTimeoutMs;
    // Nothing received or sent while no answer is being prepared.
    int idleTimeoutMs = DefaultIdleTimeoutMs;
    int maxConnections = DefaultMaxConnections;
};

} // namespace velserver

#pragma once

#include <QString>

// Masks secrets in a log line before it is written: the contents of
// <password> and <token> elements and of request members of those names, and
// password, token and ticket values in
// addresses and "name=value" texts. The log is meant to be sent to others.
class LogRedaction
{
public:
    static constexpr const char *Mask = "***";

    static QString redact(const QString &line);
};

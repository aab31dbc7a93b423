#pragma once

#include <QString>

// Writes all of the bytes to fd, through signals that cut a write short and a descriptor that
// does not block; 0, or the error (an errno value).
int writeAll(int fd, const char *data, qint64 size);
// The system's text for an errno value.
QString systemError(int error);

#pragma once

#include <QString>

// Writes all of the bytes to fd, through signals that cut a write short and a descriptor that
// does not block; 0, or the error (an errno value).
int writeAll(int fd, const char *data, qint64 size);
// After a read or a write of fd failed, with errno as it left it: true when it may be tried
// again, a signal having cut it short, or fd not blocking and ready now for events (POLLIN,
// POLLOUT). False leaves in errno the error to report.
bool mayRetry(int fd, short events);
// The system's text for an errno value.
QString systemError(int error);

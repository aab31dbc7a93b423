#pragma once

#include "childwatch.h"

// The child's side of the watch page (see childwatch.h).

// Maps the page from the descriptor the parent gave; false when it could not be.
bool mapChildWatch(int fd);
// Marks the call under way (NoCall: none), and the line, in the page when there is one;
// else in frames on the channel, which cost a message each but keep the deadlines.
void watchCall(PluginCall call);
void watchLine(qint64 line);

#pragma once

#include <QString>
#include <QtGlobal>

// What a child is doing, in a page of memory that it shares with the parent: a call made
// once a line marks itself there without a message, and the parent, which watches the page,
// ends a call that does not return within the deadline. The child marks the calls; one
// written to lie can mark them wrongly, as it can forge its messages. The parent seals the
// page, so that no child can shrink it under the parent's reads.
struct ChildWatch
{
    // The line a batch child is at, for a message if it ends early; 0 when none.
    qint64 line;
    // The number of calls begun, so that the parent can tell a new call from a long one.
    quint64 calls;
    // The call under way, a PluginCall; NoCall while the child waits for its input.
    qint32 call;
};

enum PluginCall {
    NoCall,
    NewInstanceCall,
    WriteCall,
    ReadCall,
    CheckParamsCall,
    DestructorCall,
    ConnectCall,
};

// The name of a call in a message: "checkParams", "a property write", ...
QString pluginCallName(int call);

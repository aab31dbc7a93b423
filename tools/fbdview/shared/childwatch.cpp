#include "childwatch.h"

QString pluginCallName(int call)
{
    switch (call) {
    case NewInstanceCall:
        return QStringLiteral("newInstance");
    case WriteCall:
        return QStringLiteral("a property write");
    case ReadCall:
        return QStringLiteral("a property read");
    case CheckParamsCall:
        return QStringLiteral("checkParams");
    case DestructorCall:
        return QStringLiteral("the destructor");
    case ConnectCall:
        return QStringLiteral("connectNotify");
    default:
        return QStringLiteral("a call into the plug-in");
    }
}

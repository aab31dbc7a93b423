/*
 * Settles QT_QPA_PLATFORM in the environment, then tells from the platform Qt really loaded
 * whether windows can be shown. choosePlatform() has to run before the QGuiApplication is
 * constructed, which reads the variable, and displayProblem() after it, when platformName() has an
 * answer.
 */
#include "platform.h"

#include "output.h"
#include "quoting.h"

#include <QGuiApplication>

namespace {
// Whether offscreen replaced the platform that was asked for.
bool g_fellBack = false;
} // namespace

bool choosePlatform(bool needsDisplay)
{
    QByteArray platform = qgetenv("QT_QPA_PLATFORM");
    if (platform.isEmpty()) {
        if (!needsDisplay) {
            qputenv("QT_QPA_PLATFORM", "offscreen");
            return true;
        }
        const bool x11 = !qEnvironmentVariableIsEmpty("DISPLAY");
        if (!x11 && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
            printError(QStringLiteral(
                    "edit needs a display, and neither DISPLAY nor WAYLAND_DISPLAY is set"));
            return false;
        }
        platform = x11 ? "xcb" : "wayland";
    }
    // Qt tries the entries in order, so xcb becomes "xcb;offscreen" and offscreen loads only if
    // xcb fails. A value that already names offscreen stays untouched.
    if (!platform.contains("offscreen")) {
        qputenv("QT_QPA_PLATFORM", platform + ";offscreen");
        g_fellBack = true;
    }
    return true;
}

QString displayProblem()
{
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("offscreen") && platform != QLatin1String("minimal"))
        return QString();
    return g_fellBack ? QStringLiteral("edit needs a display, and %1 cannot be opened")
                                .arg(quoted(qEnvironmentVariable("DISPLAY")))
                      : QStringLiteral("edit needs a display, not the %1 platform").arg(platform);
}

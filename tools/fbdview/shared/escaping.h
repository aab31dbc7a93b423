#pragma once

#include <QString>

// Texts from a plug-in made safe for where fbdview puts them.

// A text for one field of a line: backslashes, tabs, line breaks and other control
// characters escaped as in JSON, so that it can add neither a field nor a line.
QString fieldText(const QString &text);
// A name (type key, parameter) as a file name that stays inside its folder.
QString safeFileName(const QString &name);

#pragma once

#include <QString>

class QIcon;

// Why a host could not draw the icon of the block called name (as lib<name>.so), with what
// to do about it; empty when it can. A null icon and one that has no size, such as a
// resource path that names no file, are both problems; so is a picture with no visible pixel.
QString iconProblem(const QIcon &icon, const QString &name);

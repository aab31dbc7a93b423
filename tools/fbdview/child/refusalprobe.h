#pragma once

#include "finding.h"

#include <QVariant>
#include <QVector>

class CBlock;

// The rule a setter keeps: it stores the value written, or it refuses it, keeps the value it
// had and sends signalErrorDisplay(message) with a text that says why. For each parameter
// whose type can be written here (integers, floating point, truth values, texts), writes its
// current value, values outside any likely range, values a user types (small whole numbers,
// 0.1 + 0.2, a text with spaces around it) and the bounds and the middle of the range the
// setter takes, sets the value back after each, and finds one "refusals <name>" per
// parameter: a FAIL for a refusal that stores anyway, one without a message or with an
// empty one, and a value stored other than the one written without a message, compared in
// the parameter's type (a float as a float, NaN as NaN).
//
// stored, when given, gets for each parameter of ParameterWriter::parameters() the values
// other than its own that it stored as written, the bounds of its range first; texts longer
// than any editor shows are left out.
FindingList probeRefusals(CBlock *block, QVector<QVariantList> *stored = nullptr);

// Whether a and b are one value of a parameter of type: doubles exactly and NaN as NaN, a
// float after conversion to float, texts and the rest exactly.
bool sameValue(int type, const QVariant &a, const QVariant &b);

#pragma once

#include "finding.h"

class CBlock;

// The rule a setter keeps: it stores the value written, or it refuses it, keeps the value it
// had and sends signalErrorDisplay(message) with a text that says why. For each parameter
// whose type can be written here (integers, floating point, truth values, texts), writes
// values outside any likely range and the current value, sets the value back after each, and
// finds one "refusals <name>" per parameter: a FAIL for a refusal that stores anyway, one
// without a message or with an empty one, and a value stored other than the one written
// without a message, compared in the parameter's type (a float as a float, NaN as NaN).
FindingList probeRefusals(CBlock *block);

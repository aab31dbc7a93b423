// The filter settings text: a compact JSON object with the number members
// "filter_confirm" and "filter_return" (1 on, 0 off). Both dialogs convert between the
// text and their two check boxes through these two functions only.
#pragma once

#include <QString>

class QCheckBox;

// Sets confirm from "filter_confirm" and ret from "filter_return": a member that reads as
// the integer 0 unchecks its box, 1 checks it; a missing member, any other whole number, or a
// text that is not a JSON object leaves the box as it was. A null box is skipped.
void readFilterSettings(const QString &text, QCheckBox *confirm, QCheckBox *ret);

// Returns the canonical text for the two switches, for example
// {"filter_confirm":1,"filter_return":0}.
QString writeFilterSettings(bool confirm, bool ret);

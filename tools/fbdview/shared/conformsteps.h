#pragma once

#include <QString>

#include <iterator>

// The steps of conform on one plug-in, by name: loading, the interface, each check (see
// conformchecks.cpp, in this order) and unloading. The parent needs them to start a new
// child at the step after the one where the last child ended early.
inline constexpr const char *kConformChecks[] = {
        "constructor",
        "newInstance",
        "blockType",
        "parameters",
        "editor kinds",
        "ports",
        "instances",
        "rewrite",
        "order",
        "refusals",
        "blockIcon",
        "checkParams",
        "editing",
        "cancel",
        "loaded block",
        "deletion",
        "memory",
        "catalogues",
};

// The index of a step among all steps of a run, or -1; and how many there are. A step that
// looks the block's texts up in a catalogue is "<step>: catalogue <path>", and its index is
// that of the step.
int conformStepIndex(const QString &step);
int conformStepCount();
// The name of the step at index.
QString conformStepName(int index);
// The step of a catalogue looked up in step.
QString catalogueStep(const QString &step, const QString &catalogue);
// The catalogue of such a step, or empty.
QString damagedCatalogue(const QString &step);

/*
 * Holds the four on/off combinations of the two filter flags as compact JSON without spaces, the
 * confirm flag first.
 */
#pragma once

#include <QString>

// The four canonical filter settings texts.
const QString kOffOff = QStringLiteral("{\"filter_confirm\":0,\"filter_return\":0}");
const QString kOnOff = QStringLiteral("{\"filter_confirm\":1,\"filter_return\":0}");
const QString kOffOn = QStringLiteral("{\"filter_confirm\":0,\"filter_return\":1}");
const QString kOnOn = QStringLiteral("{\"filter_confirm\":1,\"filter_return\":1}");

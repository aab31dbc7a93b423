#pragma once

class QObject;

// The alarm delay plug-in, loaded once by main as a host loads it; its root instance.
QObject *alarmDelayRoot();

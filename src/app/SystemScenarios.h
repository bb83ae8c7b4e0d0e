#pragma once
#include <QDateTime>
#include <QList>

#include "app/Scenarios.h"
#include "model/CalEvent.h"
#include "sensors/Devices.h"

class Model;
class SystemStores;

// The demonstration scenarios whose data lives in the device, sensor, system and calendar stores.
namespace SystemScenarios {
// Runs `s` when it is one of them; false for any other scenario.
bool run(Scenario s, Model& model, SystemStores& stores, const QDateTime& now);
// The six sample events: the meeting in about four minutes (`soon`) or in fifty.
QList<CalEvent> sampleEvents(bool soon, const QDateTime& now);
// "<id> art=<art or nil> img=<true|false>" joined by " | ".
QString deviceLine(const QList<Device>& devices);
// "<ALLDAY|timed> <title> <start>–<end> hidden=<bool>" joined by " | ", then the module and access.
QString eventLine(const QList<CalEvent>& events, const QSet<QString>& dismissed, bool moduleOn,
                  bool authorized);
}  // namespace SystemScenarios

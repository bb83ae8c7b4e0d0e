#pragma once
#include <QStringList>

class Model;
class QTextStream;

// The diagnostic report of a store: the lines whose readers exist, in report order.
QStringList dumpItemLines(const Model& model);
QStringList dumpTailLines(Model& model);
// Builds a store, lets the event loop run `waitSeconds`, ticks once more and prints the report.
int runDump(QTextStream& out, double waitSeconds);

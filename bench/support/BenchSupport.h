#pragma once
#include <QByteArray>
#include <QString>
#include <vector>

#include "support/FakeProcTree.h"

// Shared set-up of the benchmarks: a private home and fake proc trees.

// Points HOME and the XDG folders at one temporary folder for the whole run and forgets every
// loaded preference document. Returns that folder.
QString useBenchHome();

// Runs the registered benchmarks inside a Qt application (the store and its timers need one).
int runBenchmarks(int argc, char** argv);

void writeBenchFile(const QString& path, const QByteArray& bytes);

// The fake proc trees (FakeProcTree, writeFakeProc) come from the tests' support.

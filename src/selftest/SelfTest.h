#pragma once
#include <QString>

namespace SelfCheck {

// The whole `--selftest` mode: language lookups in the source language, the per-type checks, then
// the program-wide check. Prints "selftest ok" and returns 0 when everything held; ends the
// process abnormally at the first check that does not.
int run(int argc, char** argv);

// Checks of single types, run before the program-wide check.
void permissionRows();
void permissionChecksInFlight();
void nextStepRules();
void limitBadges();

// The program-wide check and its groups, in their order of running.
void selfTest();

// The folder the session-scanner checks write into: the temporary directory and
// "quillmaren-selftest-<pid>".
QString tempFolder();

void agentSessions();       // Codex session state, windows and the session scanner
void ciChecks();            // build folders, CI environment, runner log
void playerAnswers();       // media session records
void durationsAndLinks();   // durations, meeting link, battery
void bluetoothDevices();    // Bluetooth device records
void jobAlerts();           // failed jobs of the runner log
void buildRules();          // build-tool rules, run history, GitHub
void watchItems();          // presets, process matching, build items
void claudeUsage();         // Claude's usage report
void badges();              // badge coding, swapping, moving
void spritesAndSymbols();   // sprite catalogue, frames, symbols
void systemLoad();          // CPU and memory load
void calendarEvents();      // running, elapsed, until text
void deviceArt();           // device pictures from the icon theme
void browserTabs();         // browser media sessions
void sensorsAndLevels();    // call apps, downloads, levels, network, outputs
void soundPackAndGroups();  // sound pack file, module groups
void unlockLog();           // screen locker journal lines
void processTable();        // the live process table
void agentPrompts();        // prompts and answers of Claude, Codex, Antigravity
void antigravityChecks();   // the Antigravity readers' own checks
void agentModes();          // approval modes, Antigravity, Gemini, Cursor
void localModels();         // LM Studio and Ollama answers
void openCodePrompts();     // OpenCode prompt and answers
void codexQuestion();       // Codex question
void hookInstallers();      // hook installers on temporary settings files
void pairingLink();         // the phone pairing link
bool transcripts();         // Claude's and Codex's transcripts: pending and settled calls

}  // namespace SelfCheck

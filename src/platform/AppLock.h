#pragma once

// "Is the application running" is told by the lock file (Paths::lockFile()) that the running
// application holds with flock for its whole life; the lock goes away with the process, so a crash
// never leaves a stale "running".
bool holdAppLock();     // the application: true when this process now holds the lock
void releaseAppLock();  // drops a lock taken by holdAppLock (tests; the application keeps it)
bool appIsRunning();    // another process holds the lock; never blocks

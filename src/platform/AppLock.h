#pragma once

// "Is the application running" is told by the lock file (Paths::lockFile()) that the running
// application holds with flock for its whole life; the lock goes away with the process, so a crash
// never leaves a stale "running".
// The application: true when this process now holds the lock. Tries for up to waitMs, since hooks
// take the lock shared for a moment to look.
bool holdAppLock(int waitMs = 3000);
void releaseAppLock();  // drops a lock taken by holdAppLock (tests; the application keeps it)
bool appIsRunning();    // another process holds the lock; never blocks

#pragma once
#include <sys/inotify.h>
#include <unistd.h>
#include <cerrno>

// Reads every event queued on the inotify descriptor `fd`, handing each to `each`, until a read
// would block (the descriptor is non-blocking) or fails.
template <typename F>
void readInotify(int fd, F&& each) {
  alignas(inotify_event) char buf[8192];
  for (;;) {
    const ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t at = 0; at + ssize_t(sizeof(inotify_event)) <= n;) {
      const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
      at += ssize_t(sizeof(inotify_event) + e->len);
      each(*e);
    }
  }
}

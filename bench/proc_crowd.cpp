// A crowd of processes for the process-watcher benchmark: N children that sleep until the crowd
// ends, and with a rate R, R short processes a second (each a `sleep 0.1`). Runs until killed;
// prints "crowd ready" once every child exists. Usage: proc_crowd N [R]
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
  const long n = argc > 1 ? std::atol(argv[1]) : 10000;
  const long rate = argc > 2 ? std::atol(argv[2]) : 0;
  for (long i = 0; i < n; ++i) {
    const pid_t p = ::fork();
    if (p == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);  // the crowd goes with its parent
      for (;;) ::pause();
    }
    if (p < 0) {
      std::perror("proc_crowd: fork");
      return 1;
    }
  }
  std::puts("crowd ready");
  std::fflush(stdout);
  const long gap = rate > 0 ? 1000000000L / rate : 1000000000L;
  for (;;) {
    const timespec t{gap / 1000000000L, gap % 1000000000L};
    ::nanosleep(&t, nullptr);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
    if (rate <= 0) continue;
    const pid_t p = ::fork();
    if (p == 0) {
      ::execl("/bin/sleep", "sleep", "0.1", static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
}

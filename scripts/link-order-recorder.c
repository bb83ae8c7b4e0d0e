/* Linked only into the instrumented build of scripts/link-order (-finstrument-functions): keeps
 * every function entered, in the order first entered, and writes their addresses (relative to the
 * program's load address) to $QM_CALL_LOG when the process gets SIGUSR2 or exits. */
#define _GNU_SOURCE
#include <fcntl.h>
#include <link.h>
#include <signal.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#define NO_TRACE __attribute__((no_instrument_function))
#define SLOTS (1u << 20)

static uintptr_t seen[SLOTS];
static uintptr_t order[SLOTS];
static unsigned count;
static uintptr_t base;
static const char *log_path;

static NO_TRACE int find_base(struct dl_phdr_info *info, size_t size, void *data)
{
    (void)size;
    (void)data;
    base = info->dlpi_addr; /* the first entry is the program itself */
    return 1;
}

NO_TRACE void __cyg_profile_func_enter(void *fn, void *caller)
{
    (void)caller;
    uintptr_t a = (uintptr_t)fn;
    unsigned i = (unsigned)((a >> 4) * 2654435761u) & (SLOTS - 1);
    for (;;) {
        uintptr_t cur = __atomic_load_n(&seen[i], __ATOMIC_RELAXED);
        if (cur == a)
            return;
        if (cur == 0) {
            if (__atomic_compare_exchange_n(&seen[i], &cur, a, 0, __ATOMIC_RELAXED, __ATOMIC_RELAXED)) {
                unsigned n = __atomic_fetch_add(&count, 1, __ATOMIC_RELAXED);
                if (n < SLOTS)
                    order[n] = a;
                return;
            }
            if (cur == a)
                return;
        }
        i = (i + 1) & (SLOTS - 1);
    }
}

NO_TRACE void __cyg_profile_func_exit(void *fn, void *caller)
{
    (void)fn;
    (void)caller;
}

/* Async-signal-safe: hex by hand, plain write(2). */
static NO_TRACE void dump(void)
{
    if (!log_path)
        return;
    int fd = open(log_path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    unsigned n = __atomic_load_n(&count, __ATOMIC_RELAXED);
    if (n > SLOTS)
        n = SLOTS;
    char buf[4096];
    size_t used = 0;
    for (unsigned k = 0; k < n; ++k) {
        uintptr_t v = order[k];
        if (v == 0)
            continue;
        v -= base;
        char tmp[24];
        int len = 0;
        do {
            tmp[len++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v);
        if (used + len + 1 > sizeof buf) {
            if (write(fd, buf, used) < 0)
                break;
            used = 0;
        }
        while (len)
            buf[used++] = tmp[--len];
        buf[used++] = '\n';
    }
    if (used && write(fd, buf, used) < 0) {
    }
    close(fd);
}

static NO_TRACE void on_signal(int sig)
{
    (void)sig;
    dump();
}

__attribute__((constructor(101))) static NO_TRACE void start(void)
{
    /* The command execs the desktop program: only the latter keeps a log. */
    char self[4096];
    ssize_t len = readlink("/proc/self/exe", self, sizeof self - 1);
    static const char name[] = "/quillmaren-app";
    if (len < (ssize_t)(sizeof name - 1) || memcmp(self + len - (sizeof name - 1), name, sizeof name - 1) != 0)
        return;
    log_path = getenv("QM_CALL_LOG");
    dl_iterate_phdr(find_base, NULL);
    struct sigaction sa;
    memset(&sa, 0, sizeof sa);
    sa.sa_handler = on_signal;
    sa.sa_flags = SA_RESTART;
    sigaction(SIGUSR2, &sa, NULL);
    atexit(dump);
}

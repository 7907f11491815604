/* Which tests run a second thread. Linked into every program of the AddressSanitizer build (and into the probe's
 * own test programs in every build): a process that ever ran a second thread appends one line to the list, the
 * running test's name, the test's own program (which the ThreadSanitizer stage builds) and the program that ran
 * the thread, tabs between, and the ThreadSanitizer stage runs the tests listed there.
 *
 * A thread is seen however it was made:
 *  - at the first pthread_create of the process, at once (a process that then dies of a signal is counted too);
 *  - when the process ends (exit, a return from main, _exit, _Exit), by two marks no way of making a thread
 *    passes by: the C library's own (__libc_single_threaded is cleared for every thread the library makes,
 *    C11's thrd_create and its timer and notification threads among them, none of which call pthread_create
 *    by its name) and the kernel's (the process's processor-time clock counts every thread the process ever
 *    had, ended ones too, and across execve: when it is ahead of the thread's own clock read after it, another
 *    thread ran).
 *
 * The test's name: TAVIMO_TEST_NAME, else the GoogleTest filter of the command line (ctest starts each
 * discovered test as <program> --gtest_filter=<name>), of the process itself and else of its parents, nearest
 * first (their environments as they were started and their command lines, from /proc): a program started with
 * a cleared environment is counted as the test that started it. The list: TAVIMO_THREAD_LOG, looked for the same
 * way; a process that finds it nowhere (run by hand, or left by parents that are gone) writes "?" into the
 * build's own list (TAVIMO_THREAD_LOG_DEFAULT, compiled in). Both are looked for when the process starts, while
 * its parents are there. A process that finds no name writes "?" for it, and the stage then runs every test.
 * Listing a program's tests starts no thread that counts. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/single_threaded.h>
#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#ifndef TAVIMO_THREAD_LOG_DEFAULT
#error "TAVIMO_THREAD_LOG_DEFAULT names the build's list of tests that start a thread"
#endif

static char gName[4096];
static char gLog[4096];
static char gProgram[256];     /* this process's */
static char gTestProgram[256]; /* the test's own: the farthest parent that still names the test */
static int gListing;
static int gResolved;
static int gWritten;
typedef void (*ExitFn)(int);
static ExitFn gExit;

static void AppendLine(const char* path, const char* name) {
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[sizeof gName + sizeof gTestProgram + sizeof gProgram + 4];
    int n = snprintf(line, sizeof line, "%s\t%s\t%s\n", name, gTestProgram, gProgram);
    if (n <= 0) {
        close(fd);
        return;
    }
    /* One write with O_APPEND: lines from processes running side by side never interleave. */
    ssize_t unused = write(fd, line, (size_t)n < sizeof line ? (size_t)n : sizeof line - 1);
    (void)unused;
    close(fd);
}

static void Copy(char* into, size_t size, const char* value) {
    size_t n = strlen(value);
    if (n >= size) n = size - 1;
    memcpy(into, value, n);
    into[n] = '\0';
}

static void Keep(char* into, size_t size, const char* value) {
    if (into[0] == '\0' && value[0] != '\0') Copy(into, size, value);
}

/* What one process's environment (as it was started) and command line say. */
struct Found {
    char name[sizeof gName];
    char log[sizeof gLog];
    char program[sizeof gProgram];
    int listing;
};

/* One entry of an environment or a command line (NUL-separated): takes what is still missing. */
static void TakeEntry(struct Found* found, const char* entry, int isCommandLine, int index) {
    if (isCommandLine) {
        if (index == 0) {
            const char* slash = strrchr(entry, '/');
            Keep(found->program, sizeof found->program, slash != NULL ? slash + 1 : entry);
        } else if (strncmp(entry, "--gtest_filter=", 15) == 0) {
            Keep(found->name, sizeof found->name, entry + 15);
        } else if (strncmp(entry, "--gtest_list_tests", 18) == 0) {
            found->listing = 1;
        }
    } else if (strncmp(entry, "TAVIMO_TEST_NAME=", 17) == 0) {
        Keep(found->name, sizeof found->name, entry + 17);
    } else if (strncmp(entry, "TAVIMO_THREAD_LOG=", 18) == 0) {
        Keep(found->log, sizeof found->log, entry + 18);
    }
}

/* Reads /proc/<pid>/<file> entry by entry (static buffers: this runs once, before anything else). */
static void ScanProcFile(struct Found* found, pid_t pid, const char* file, int isCommandLine) {
    static char chunk[4096];
    static char entry[sizeof gName + 32];
    char path[64];
    snprintf(path, sizeof path, "/proc/%d/%s", (int)pid, file);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    size_t length = 0;
    int tooLong = 0, index = 0;
    ssize_t n;
    while ((n = read(fd, chunk, sizeof chunk)) > 0) {
        for (ssize_t i = 0; i < n; ++i) {
            if (chunk[i] == '\0') {
                entry[length] = '\0';
                if (!tooLong) TakeEntry(found, entry, isCommandLine, index);
                ++index;
                length = 0;
                tooLong = 0;
            } else if (length + 1 < sizeof entry) {
                entry[length++] = chunk[i];
            } else {
                tooLong = 1;
            }
        }
    }
    close(fd);
}

/* What a process says: the test's name from its environment first, then from its command line. */
static void Look(struct Found* found, pid_t pid) {
    memset(found, 0, sizeof *found);
    ScanProcFile(found, pid, "environ", 0);
    ScanProcFile(found, pid, "cmdline", 1);
}

/* The parent of a process, from /proc/<pid>/stat (its fourth field, after the name in parentheses); 0 when
 * there is none to read. */
static pid_t ParentOf(pid_t pid) {
    char path[64], stat[512];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    ssize_t n = read(fd, stat, sizeof stat - 1);
    close(fd);
    if (n <= 0) return 0;
    stat[n] = '\0';
    const char* name = strrchr(stat, ')');
    int parent = 0;
    if (name == NULL || sscanf(name + 1, " %*c %d", &parent) != 1) return 0;
    return parent;
}

static void Resolve(void) {
    if (__atomic_exchange_n(&gResolved, 1, __ATOMIC_SEQ_CST)) return;
    static struct Found found;
    /* This process: its environment as it is now (a parent may have put the name there), its command line. */
    Look(&found, getpid());
    Copy(gProgram, sizeof gProgram, found.program);
    gListing = found.listing;
    const char* name = getenv("TAVIMO_TEST_NAME");
    Keep(gName, sizeof gName, name != NULL ? name : found.name);
    const char* log = getenv("TAVIMO_THREAD_LOG");
    if (log != NULL) Keep(gLog, sizeof gLog, log);
    if (gName[0] != '\0') Copy(gTestProgram, sizeof gTestProgram, gProgram);
    /* Its parents, nearest first: a program started with a cleared environment finds the test and the list
     * there, and the farthest parent that still names the test is the test's own program. */
    pid_t pid = getpid();
    for (int depth = 0; depth < 64; ++depth) {
        pid = ParentOf(pid);
        if (pid <= 1) break;
        Look(&found, pid);
        Keep(gLog, sizeof gLog, found.log);
        if (gName[0] == '\0' && found.name[0] != '\0') {
            Copy(gName, sizeof gName, found.name);
            Copy(gTestProgram, sizeof gTestProgram, found.program);
        } else if (gName[0] != '\0' && strcmp(gName, found.name) == 0) {
            Copy(gTestProgram, sizeof gTestProgram, found.program);
        } else if (gName[0] != '\0' && gLog[0] != '\0') {
            break;
        }
    }
    /* No list named anywhere: a program run by hand, or one whose parents are gone. It cannot tell which test
     * started it: it writes "?" into the build's own list. */
    if (gLog[0] == '\0') {
        Keep(gLog, sizeof gLog, TAVIMO_THREAD_LOG_DEFAULT);
        gName[0] = '\0';
    }
    if (gName[0] == '\0') Copy(gTestProgram, sizeof gTestProgram, gProgram);
    /* The programs this one starts with its environment know the name without looking. */
    if (gName[0] != '\0') setenv("TAVIMO_TEST_NAME", gName, 0);
}

static void Record(void) {
    Resolve();
    if (gListing || __atomic_exchange_n(&gWritten, 1, __ATOMIC_SEQ_CST)) return;
    AppendLine(gLog, gName[0] != '\0' ? gName : "?");
}

/* Whether a thread other than the calling one ever ran in this process. */
static int RanAnotherThread(void) {
    if (!__libc_single_threaded) return 1;
    struct timespec process, thread;
    if (clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &process) != 0 || clock_gettime(CLOCK_THREAD_CPUTIME_ID, &thread) != 0)
        return 1;
    return process.tv_sec > thread.tv_sec || (process.tv_sec == thread.tv_sec && process.tv_nsec > thread.tv_nsec);
}

static void CheckAtEnd(void) {
    if (!gWritten && RanAnotherThread()) Record();
}

__attribute__((constructor(101))) static void Start(void) {
    Resolve();
    gExit = (ExitFn)dlsym(RTLD_NEXT, "_exit");
}

/* Run from the dynamic loader's finalisation, after every atexit handler and static destructor. */
__attribute__((destructor(101))) static void End(void) { CheckAtEnd(); }

__attribute__((noreturn)) static void EndNow(int status) {
    CheckAtEnd();
    if (gExit != NULL) gExit(status);
    syscall(SYS_exit_group, status);
    __builtin_unreachable();
}

void _exit(int status) { EndNow(status); }
void _Exit(int status) { EndNow(status); }

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    typedef int (*CreateFn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static CreateFn next;
    if (next == NULL) next = (CreateFn)dlsym(RTLD_NEXT, "pthread_create");
    Record();
    return next(thread, attr, start, arg);
}

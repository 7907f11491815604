/* Which tests start a thread. Linked into every program of the AddressSanitizer build: when
 * TAVIMO_THREAD_LOG names a file, the first pthread_create of a process appends a line to it, the running
 * test's name and the program's (a tab between), and the ThreadSanitizer stage runs exactly the tests
 * listed there.
 *
 * The test's name is TAVIMO_TEST_NAME when set (the sample disc's script tests set it), else the GoogleTest
 * filter the process was started with (ctest starts each discovered test as <program> --gtest_filter=<name>).
 * A test process puts its name into TAVIMO_TEST_NAME, so the programs it starts (the game, the tools) are
 * counted as that test. A process that knows no name writes "?" for it: the stage then runs every test.
 * Listing a program's tests starts no thread that counts. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static char gName[4096];
static char gProgram[256];
static int gListing;
static int gWritten;

static void AppendLine(const char* path, const char* text) {
    int fd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0) return;
    char line[sizeof gName + sizeof gProgram + 2];
    size_t n = strlen(text), p = strlen(gProgram);
    memcpy(line, text, n);
    line[n] = '\t';
    memcpy(line + n + 1, gProgram, p);
    line[n + 1 + p] = '\n';
    /* One write with O_APPEND: lines from processes running side by side never interleave. */
    ssize_t unused = write(fd, line, n + p + 2);
    (void)unused;
    close(fd);
}

__attribute__((constructor)) static void ReadTestName(void) {
    char args[8192];
    int fd = open("/proc/self/cmdline", O_RDONLY | O_CLOEXEC);
    ssize_t n = fd < 0 ? -1 : read(fd, args, sizeof args - 1);
    if (fd >= 0) close(fd);
    if (n <= 0) return;
    args[n] = '\0';
    const char* slash = strrchr(args, '/');
    strncpy(gProgram, slash != NULL ? slash + 1 : args, sizeof gProgram - 1);
    const char* name = getenv("TAVIMO_TEST_NAME");
    if (name != NULL && *name != '\0') {
        strncpy(gName, name, sizeof gName - 1);
        return;
    }
    for (const char* a = args; a < args + n; a += strlen(a) + 1) {
        if (strncmp(a, "--gtest_filter=", 15) == 0) {
            strncpy(gName, a + 15, sizeof gName - 1);
            setenv("TAVIMO_TEST_NAME", gName, 1);
            return;
        }
        if (strncmp(a, "--gtest_list_tests", 18) == 0) gListing = 1;
    }
}

int pthread_create(pthread_t* thread, const pthread_attr_t* attr, void* (*start)(void*), void* arg) {
    typedef int (*CreateFn)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);
    static CreateFn next;
    if (next == NULL) next = (CreateFn)dlsym(RTLD_NEXT, "pthread_create");
    const char* log = getenv("TAVIMO_THREAD_LOG");
    if (log != NULL && *log != '\0' && !gListing && !__atomic_exchange_n(&gWritten, 1, __ATOMIC_SEQ_CST)) {
        AppendLine(log, gName[0] != '\0' ? gName : "?");
    }
    return next(thread, attr, start, arg);
}

/* A program the thread probe watches, for the probe's tests: it makes a second thread (or none) one way or
 * another, and ends one way or another.
 *   threadprobe_subject [--gtest_filter=<name>] <how>
 * how: none, pthread (pthread_create), thrd (C11 thrd_create), thrd-_exit (thrd_create, then _exit),
 * thrd-exec (thrd_create, then execve of this program with "none": the new image makes no thread),
 * clean <how> (posix_spawn of this program, named threadprobe_child, with <how> and an environment of PATH alone,
 * waited for). */
#define _GNU_SOURCE
#include <pthread.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <threads.h>
#include <unistd.h>

extern char** environ;

static int gCounter;

static void* Work(void* unused) {
    (void)unused;
    __atomic_add_fetch(&gCounter, 1, __ATOMIC_SEQ_CST);
    return NULL;
}

static int WorkC11(void* unused) {
    Work(unused);
    return 0;
}

static int MakeC11Thread(void) {
    thrd_t thread;
    if (thrd_create(&thread, WorkC11, NULL) != thrd_success) return 0;
    return thrd_join(thread, NULL) == thrd_success;
}

int main(int argc, char** argv) {
    int first = 1;
    if (first < argc && strncmp(argv[first], "--gtest_filter=", 15) == 0) ++first;
    if (first >= argc) {
        fprintf(stderr, "usage: %s [--gtest_filter=<name>] <how>\n", argv[0]);
        return 2;
    }
    const char* how = argv[first];
    if (strcmp(how, "none") == 0) return 0;
    if (strcmp(how, "pthread") == 0) {
        pthread_t thread;
        if (pthread_create(&thread, NULL, Work, NULL) != 0) return 1;
        return pthread_join(thread, NULL) == 0 ? 0 : 1;
    }
    if (strcmp(how, "thrd") == 0) return MakeC11Thread() ? 0 : 1;
    if (strcmp(how, "thrd-_exit") == 0) _exit(MakeC11Thread() ? 0 : 1);
    if (strcmp(how, "thrd-exec") == 0) {
        if (!MakeC11Thread()) return 1;
        char* args[] = {argv[0], (char*)"none", NULL};
        execve("/proc/self/exe", args, environ);
        return 1;
    }
    if (strcmp(how, "clean") == 0 && first + 1 < argc) {
        char path[4096];
        const char* inherited = getenv("PATH");
        snprintf(path, sizeof path, "PATH=%s", inherited != NULL ? inherited : "/usr/bin:/bin");
        char* env[] = {path, NULL};
        char* args[] = {(char*)"threadprobe_child", argv[first + 1], NULL};
        pid_t child;
        if (posix_spawn(&child, "/proc/self/exe", NULL, NULL, args, env) != 0) return 1;
        int status = 0;
        if (waitpid(child, &status, 0) != child) return 1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
    }
    fprintf(stderr, "%s: unknown way %s\n", argv[0], how);
    return 2;
}

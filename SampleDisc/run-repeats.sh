# Sourced by the game-run tests and the replay test. Some of their runs repeat another run of the same test with
# other data alone: the same script from the same kind of storage in another console language, the same conversion
# of a longer recording. Such a run has the same threads doing the same work as the run it repeats, with other
# texts, pictures or sizes to check. TAVIMO_RUN_REPEATS=0 leaves those runs out (of a loop over languages, all but
# its first); the default, 1, runs them all. The ThreadSanitizer stage sets 0 (scripts/run-tsan-tests.sh): it is
# there for the threads, which those runs add nothing to, while the AddressSanitizer stage runs every one of them.
repeats() {  # repeats: true unless TAVIMO_RUN_REPEATS=0
    [ "${TAVIMO_RUN_REPEATS:-1}" != 0 ]
}
languages() {  # languages <language> <other language>...: all of them, or the first alone with TAVIMO_RUN_REPEATS=0
    if repeats; then echo "$@"; else echo "$1"; fi
}

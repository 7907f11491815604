#pragma once

// The Speex decoder's error hooks, supplied by the engine: a fatal decoder error ends on the fatal screen
// with "Fatal (internal) error in <file>, line <line>: <text>"; warnings and notes are dropped.
extern "C" {
[[noreturn]] void _speex_fatal(const char* str, const char* file, int line);
void speex_warning(const char* str);
void speex_warning_int(const char* str, int val);
void speex_notify(const char* str);
}

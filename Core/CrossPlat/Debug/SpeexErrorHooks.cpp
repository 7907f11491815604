#include "Core/CrossPlat/Debug/SpeexErrorHooks.h"

#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Debug/PlatAssert.h"

// Note: a Speex library built with its own internal hooks (as the distribution's shared library is) never
// calls these; decoder code that reports through them reaches the fatal screen.
extern "C" {

void _speex_fatal(const char* str, const char* file, int line) {
    using namespace QZCore::Debug;
    Assert::assertMessage[0] = '\0';
    Assert::CatVarArgMessage("Fatal (internal) error in %s, line %d: %s\n", file ? file : "", line, str ? str : "");
    PlatAssert::Process(Assert::assertMessage);
}

void speex_warning(const char*) {}
void speex_warning_int(const char*, int) {}
void speex_notify(const char*) {}
}

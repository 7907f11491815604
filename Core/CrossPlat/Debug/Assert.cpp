/*
 * Builds the text of a failed assertion in one shared static buffer and hands it to the platform's
 * fatal screen. Fail overwrites the buffer with the fixed player-facing text, while FailMessage
 * empties it and formats the caller's own text. The scheduler and the context stack are merely
 * kept here for others to fetch, and Shutdown resets both to null.
 */
#include "Core/CrossPlat/Debug/Assert.h"

#include <cstdio>
#include <cstring>

#include "Core/CrossPlat/Debug/PlatAssert.h"

namespace QZCore {
namespace Debug {
namespace Assert {

char assertMessage[kMessageSize];

namespace {
std::list<IAssertContextInfo*>* gContextStack = nullptr;
Thread::IScheduler* gScheduler = nullptr;
}  // namespace

void Init() {
    if (!gContextStack) gContextStack = new std::list<IAssertContextInfo*>();
}

void Shutdown() {
    delete gContextStack;
    gContextStack = nullptr;
    gScheduler = nullptr;
}

void SetThreadScheduler(Thread::IScheduler* scheduler) { gScheduler = scheduler; }
Thread::IScheduler* GetThreadScheduler() { return gScheduler; }
std::list<IAssertContextInfo*>* GetContextStack() { return gContextStack; }

void MakeAssertMessage() {
    // The message is a constant text: copy it rather than use it as a format.
    std::snprintf(assertMessage, kMessageSize, "%s", PlatAssert::GetUserFriendlyMessage());
    assertMessage[kMessageSize - 1] = '\0';
}

void CatVarArgMessageV(const char* format, va_list args) {
    size_t length = std::strlen(assertMessage);
    if (length >= kMessageSize - 1) return;
    if (length != 0) {
        assertMessage[length] = '\n';
        ++length;
        // Ends the string again after the line feed, so the buffer stays readable even if the
        // formatting below writes nothing.
        assertMessage[length] = '\0';
    }
    // The size passed is the room left: after "first 1" (7 characters) the new text starts at
    // index 8 with 16376 bytes, and longer text is cut.
    std::vsnprintf(assertMessage + length, kMessageSize - length, format, args);
    assertMessage[kMessageSize - 1] = '\0';
}

void CatVarArgMessage(const char* format, ...) {
    va_list args;
    va_start(args, format);
    CatVarArgMessageV(format, args);
    va_end(args);
}

void Fail() {
    MakeAssertMessage();
    PlatAssert::Process(assertMessage);
}

void FailMessage(const char* format, ...) {
    // Without this the text would be appended to whatever an earlier message left behind.
    assertMessage[0] = '\0';
    va_list args;
    va_start(args, format);
    CatVarArgMessageV(format, args);
    va_end(args);
    PlatAssert::Process(assertMessage);
}

}  // namespace Assert
}  // namespace Debug
}  // namespace QZCore

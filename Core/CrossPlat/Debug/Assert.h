#pragma once
#include <cstdarg>
#include <list>

#include "Core/CrossPlat/Util/ReferenceCounted.h"

namespace QZCore {
namespace Thread {
class IScheduler;
}
namespace Debug {

// Describes a situation in words for the fatal screen (nothing fills the context stack today).
class IAssertContextInfo : public Util::ReferenceCounted {
public:
    IAssertContextInfo() : ReferenceCounted("IAssertContextInfo") {}
    virtual ~IAssertContextInfo() {}
    virtual void GetAssertContextInfo(char* buffer, unsigned int size) = 0;
};

// Failed assertions build their message in one static 16 KiB buffer (nothing is allocated, so running
// out of memory can be reported) and end on the platform's fatal screen.
namespace Assert {

const unsigned int kMessageSize = 16384;
extern char assertMessage[kMessageSize];

void Init();
void Shutdown();
void SetThreadScheduler(Thread::IScheduler* scheduler);
Thread::IScheduler* GetThreadScheduler();
std::list<IAssertContextInfo*>* GetContextStack();

// The player-facing text alone.
void MakeAssertMessage();
// Appends a formatted text, one line feed apart from what the buffer already holds.
void CatVarArgMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));
void CatVarArgMessageV(const char* format, va_list args);

// The two ends of a failed assertion; neither returns.
[[noreturn]] void Fail();
[[noreturn]] void FailMessage(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace Assert
}  // namespace Debug
}  // namespace QZCore

// Assertions stay on in every build: a programming error ends on the fatal screen.
#define QZ_ASSERT(cond)                                   \
    do {                                                  \
        if (__builtin_expect(!(cond), 0)) {               \
            ::QZCore::Debug::Assert::Fail();              \
        }                                                 \
    } while (0)

#define QZ_ASSERT_MSG(cond, ...)                                \
    do {                                                        \
        if (__builtin_expect(!(cond), 0)) {                     \
            ::QZCore::Debug::Assert::FailMessage(__VA_ARGS__);  \
        }                                                       \
    } while (0)

#define QZ_FATAL(...) ::QZCore::Debug::Assert::FailMessage(__VA_ARGS__)

#pragma once
// The host-thread scheduler for the file and stream tests, plus locked heaps for tests that allocate on
// several threads.
#include "Core/CrossPlat/Debug/Assert.h"
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/CrossPlat/Util/ReferenceCounted.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"

using TestSupport::HostScheduler;

// The heaps behind global new and delete, the reference counts and the engine objects that lock across
// threads take the scheduler's mutexes once the platform application gives them; tests that allocate or
// make mutexes on several threads attach a host scheduler first, as the platform application does at
// start-up.
inline void MakeMemoryThreadSafe() {
    static HostScheduler* scheduler = [] {
        HostScheduler* s = new HostScheduler();
        QZCore::Debug::Assert::SetThreadScheduler(s);
        QZCore::Util::ReferenceCounted::CreateMutex(*s);
        QZCore::Memory::WiiMemory::EnsureInitialised();
        QZCore::Memory::WiiMemory::CreateMutexes(*s);
        return s;
    }();
    (void)scheduler;
}

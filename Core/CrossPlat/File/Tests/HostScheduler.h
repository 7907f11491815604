#pragma once
// The host-thread scheduler for the file and stream tests, plus locked heaps for tests that allocate on
// several threads.
#include "Core/CrossPlat/Thread/Tests/HostScheduler.h"
#include "Core/Plat/Memory/Wii/WiiMemory.h"

using TestSupport::HostScheduler;

// The heaps behind global new and delete take the scheduler's mutexes once the platform application gives
// them; tests that allocate on several threads attach a host scheduler's mutexes first.
inline void MakeMemoryThreadSafe() {
    static HostScheduler* scheduler = [] {
        HostScheduler* s = new HostScheduler();
        QZCore::Memory::WiiMemory::EnsureInitialised();
        QZCore::Memory::WiiMemory::CreateMutexes(*s);
        return s;
    }();
    (void)scheduler;
}

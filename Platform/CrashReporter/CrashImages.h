#pragma once
// The table of loaded images (executable and shared objects) that the crash
// handler writes into a report. The loader's list is not safe to walk inside
// a signal handler, so the table is captured beforehand into static storage:
// at install and again after every library the engine opens.
#include <cstddef>
#include <cstdint>

struct CrashImage
{
    uint64_t base;
    uint64_t size;
    const char* name;
    const char* uuid; // the GNU build id in hex, empty when the image has none
};

// Captures the table again (main thread; not from a signal handler).
void RefreshCrashImages();
size_t GetCrashImageCount();
// The executable comes first. Null past the count.
const CrashImage* GetCrashImage(size_t index);

#pragma once
// Starts the root domain once for a test executable (on the main thread,
// where gtest runs the tests), and helpers for tests that need an object
// collected.
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <unistd.h>
#include "Platform/Kavex/KavexApi.h"
#include "Platform/Kavex/KavexMetadataFile.h"

// A fresh folder of this process for metadata files (its "Metadata" folder created).
inline std::string MakeKavexTestDataFolder(const char* tag)
{
    const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                         ("quarn-kavex-" + std::to_string(getpid()) + "-" + tag);
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder / kKavexMetadataFolder);
    return folder.string();
}

inline std::string KavexTestMetadataPath(const std::string& folder)
{
    return folder + "/" + kKavexMetadataFolder + "/" + kKavexMetadataFileName;
}

// The domain reads the metadata file at start: the test writes one for its own
// registry, as the build does for the player's, and removes it once loaded.
inline KavexDomain* EnsureKavexTestDomain()
{
    if (KavexDomain* domain = KavexDomainGet())
        return domain;
    const std::string folder = MakeKavexTestDataFolder("domain");
    KavexDomain* domain = nullptr;
    if (KavexMetadataWriteFile(KavexTestMetadataPath(folder).c_str()))
    {
        KavexSetDirectories(folder.c_str(), folder.c_str());
        domain = KavexDomainInit("KAVEX Root Domain");
    }
    std::filesystem::remove_all(folder);
    return domain;
}

// The index-th method of the class with that name, or null.
inline KavexMethod* FindKavexMethod(KavexClass* klass, const char* name, int32_t index = 0)
{
    void* iterator = nullptr;
    while (KavexMethod* method = KavexClassGetMethods(klass, &iterator))
    {
        if (strcmp(KavexMethodGetName(method), name) == 0 && index-- == 0)
            return method;
    }
    return nullptr;
}

// Overwrites the stack below the caller so that no stale copy of a pointer
// keeps an object alive for the conservative collector.
__attribute__((noinline)) inline void ScrubKavexTestStack()
{
    volatile char area[16384];
    memset(const_cast<char*>(area), 0, sizeof(area));
    asm volatile("" : : "r"(area) : "memory");
}

// Runs make on a thread of its own that has left the collector when this
// returns: an object only that thread pointed at is garbage for certain. The
// caller's stack and registers can always hold a stale copy of a pointer the
// conservative collector then keeps alive, so scrubbing alone is not enough.
template <typename Make>
void MakeKavexGarbageOnOwnThread(Make make)
{
    std::thread maker([&make] {
        KavexThreadAttach(KavexDomainGet());
        make();
    });
    maker.join();
}

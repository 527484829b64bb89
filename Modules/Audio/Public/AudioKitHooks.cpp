/*
 * Connects the audio kit's allocation and file callbacks to the engine's allocator and file layer.
 * An open handle is either a FileAccessor built here or one that belongs to a download stream, so
 * close, read and seek ask AudioStreamFile about the handle before they cast it. An accessor lives
 * from a successful open until its close, which destroys and frees it. Failures travel back as kit
 * result codes.
 */
#include "Modules/Audio/Public/AudioKitHooks.h"
#include "Modules/Audio/Public/AudioStreamFile.h"
#include <new>
#include "Platform/Audio/KitMemory.h"
#include "Platform/Audio/KitSystem.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/TextSpan.h"
#include "Runtime/File/StreamedDataPath.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/FileSystemTypes.h"
#include "Runtime/VirtualFileSystem/ResolvePathThroughVFS.h"

namespace AudioKitHookDetails
{
const char* const kSourceFile = "Modules/Audio/Public/AudioKitHooks";
constexpr size_t kKitAlignment = 16;

// Alloc, realloc and free all pick their label here, so a block given the same type keeps one
// label for life. The whole value is compared: a type that is not exactly one of the three cases
// falls under the Other label.
MemLabelId LabelOfKitMemory(uint32_t type)
{
    switch (type)
    {
    case kKitMemoryStreamFile:
        return kMemFMODStreamFile;
    case kKitMemoryStreamDecode:
        return kMemFMODStreamDecode;
    case kKitMemorySample:
        return kMemFMODSample;
    default:
        return kMemFMODOther;
    }
}

void* KitAlloc(uint32_t size, uint32_t type)
{
    return AllocateMemory(size, kKitAlignment, LabelOfKitMemory(type), 0, kSourceFile, __LINE__);
}

void* KitRealloc(void* pointer, uint32_t size, uint32_t type)
{
    return ReallocateMemory(pointer, size, kKitAlignment, LabelOfKitMemory(type), 0, kSourceFile, __LINE__);
}

void KitFree(void* pointer, uint32_t type)
{
    FreeMemory(pointer, LabelOfKitMemory(type));
}
} // namespace AudioKitHookDetails

void InstallAudioKitMemoryHooks()
{
    using namespace AudioKitHookDetails;
    KitSetMemoryHooks(&KitAlloc, &KitRealloc, &KitFree, kKitMemoryAll);
}

KitResult InstallAudioKitFileHooks(KitSystem* system)
{
    return system->SetFileSystem(&AudioKitFileOpen, &AudioKitFileClose, &AudioKitFileRead, &AudioKitFileSeek, -1);
}

KitResult AudioKitFileOpen(const char* name, int32_t unicode, uint32_t* fileSize, void** handle, void** userData)
{
    if (!name || !fileSize || !handle)
        return kKitErrInvalidParam;
    // Stream names are matched first, so they reach neither the path check nor the virtual file
    // system.
    if (AudioStreamFile::StreamNamed(name))
        return AudioStreamFile::Open(name, unicode, fileSize, handle, userData);
    // Names come from data: one that could reach outside the data folders is never opened.
    if (!IsSafeDataPath(TextSpan(name)))
        return kKitErrFileNotFound;
    // Storage and construction are separate steps, so whoever drops the accessor must run its
    // destructor and then free with this same label.
    void* memory = AllocateMemory(sizeof(FileAccessor), alignof(FileAccessor), kMemAudio, 0, AudioKitHookDetails::kSourceFile, __LINE__);
    if (!memory)
        return kKitErrMemory;
    FileAccessor* accessor = new (memory) FileAccessor();
    if (!accessor->Open(ResolvePathThroughVFS(name).c_str(), kFileRead))
    {
        accessor->~FileAccessor();
        FreeMemory(memory, kMemAudio);
        return kKitErrFileNotFound;
    }
    // The kit takes a 32-bit size: a 5 GiB file is reported as 0xFFFFFFFF, where a plain cast
    // would wrap to 1 GiB.
    const uint64_t size = accessor->Size();
    *fileSize = size > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<uint32_t>(size);
    *handle = accessor;
    return kKitOK;
}

KitResult AudioKitFileClose(void* handle, void* userData)
{
    if (!handle)
        return kKitErrFileBad;
    if (AudioStreamFile::IsStreamHandle(handle))
        return AudioStreamFile::Close(handle, userData);
    FileAccessor* accessor = static_cast<FileAccessor*>(handle);
    // The result is kept because the accessor is gone by the return; a failed close still frees
    // it, so the handle is dead either way.
    const bool closed = accessor->Close();
    accessor->~FileAccessor();
    FreeMemory(accessor, kMemAudio);
    return closed ? kKitOK : kKitErrFileBad;
}

KitResult AudioKitFileRead(void* handle, void* buffer, uint32_t size, uint32_t* bytesRead, void* userData)
{
    if (!handle)
        return kKitErrInvalidParam;
    if (AudioStreamFile::IsStreamHandle(handle))
        return AudioStreamFile::Read(handle, buffer, size, bytesRead, userData);
    uint64_t read = 0;
    const bool ok = static_cast<FileAccessor*>(handle)->Read(size, buffer, &read);
    if (bytesRead)
        *bytesRead = static_cast<uint32_t>(read);
    if (!ok)
        return kKitErrFileBad;
    // A short read signals the end: asking for 4096 bytes when 1000 remain stores those 1000,
    // reports them in bytesRead and returns EOF.
    return read < size ? kKitErrFileEOF : kKitOK;
}

KitResult AudioKitFileSeek(void* handle, uint32_t position, void* userData)
{
    if (!handle)
        return kKitErrInvalidParam;
    if (AudioStreamFile::IsStreamHandle(handle))
        return AudioStreamFile::Seek(handle, position, userData);
    return static_cast<FileAccessor*>(handle)->Seek(position, kSeekBegin) ? kKitOK : kKitErrFileBad;
}

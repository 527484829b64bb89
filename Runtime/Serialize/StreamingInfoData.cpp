#include "Runtime/Serialize/StreamingInfoData.h"
#include "Runtime/File/StreamedDataPath.h"
#include "Runtime/File/StreamedResource.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"
#include "Runtime/VirtualFileSystem/FileAccessor.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

namespace
{
bool FailStreamedRead(const core::string& message, int32_t line, dynamic_array<uint8_t>& destination)
{
    SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, "Runtime/Serialize/StreamingInfoData.cpp", line));
    destination.clear_dealloc();
    return false;
}
} // namespace

bool ReadStreamedData(const StreamingInfo& info, dynamic_array<uint8_t>& destination)
{
    if (info.path.empty())
        return false;
    const char* path = info.path.c_str();
    if (!IsSafeDataPath(TextSpan(path)))
        return FailStreamedRead(Format("The resource file '%s' lies outside the data folder; its data is not read.", path), __LINE__,
                                destination);
    // Relative to the data folder, through the handlers (an archive's nodes have no file of their own).
    VirtualFileSystem* fileSystem = GetFileSystem();
    const core::string resolved = fileSystem ? fileSystem->ToLocalPath(path) : core::string(path, kMemTempAlloc);
    FileAccessor file;
    if (!file.Open(resolved.c_str(), kFileRead))
        return FailStreamedRead(Format("Could not open the resource file '%s'.", path), __LINE__, destination);
    const uint64_t fileSize = file.Size();
    if (uint64_t(info.offset) + info.size > fileSize)
        return FailStreamedRead(Format("The resource file '%s' holds %llu bytes: %u bytes at offset %u lie past its end.", path,
                                       static_cast<unsigned long long>(fileSize), info.size, info.offset),
                                __LINE__, destination);
    destination.resize_uninitialized(info.size, true);
    uint64_t read = 0;
    if (info.size != 0 && (!file.ReadAt(info.offset, info.size, destination.data(), &read) || read != info.size))
        return FailStreamedRead(Format("Could not read %u bytes at offset %u of the resource file '%s'.", info.size, info.offset, path),
                                __LINE__, destination);
    return true;
}

/*
 * Loads a whole file into one allocation during construction, or leaves the image empty with
 * m_Loaded false and an error logged. The destructor frees the bytes.
 */
#include "Runtime/Serialize/SerializationCaching/ResourceImage.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/Containers/CoreString.h"
#include "Runtime/File/FileUtilities.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
constexpr const char* kSourceFile = "Runtime/Serialize/SerializationCaching/ResourceImage";
constexpr uint64_t kMaxImageSize = 0xFFFFFFFFull;
}

ResourceImage::ResourceImage(const char* path) : m_Data(nullptr), m_Size(0), m_Loaded(false)
{
    const uint64_t length = GetFileLength(path);
    // m_Size has 32 bits, so the limit is tested before the length is narrowed: exactly 4 GiB
    // would become 0.
    if (length > kMaxImageSize)
    {
        core::string message("Resource image is too large to be loaded (4 GiB or more): ");
        message += path;
        SubmitLogEntry(MakeLogEntry(message.c_str(), kLogModeError, kSourceFile, __LINE__));
        return;
    }
    if (length == 0)
    {
        // An empty file counts as loaded, so GetData can be null although IsLoaded is true.
        m_Loaded = true;
        return;
    }
    m_Data = static_cast<uint8_t*>(AllocateMemory(length, 16, kMemResource, kAllocateOptionNone, kSourceFile, __LINE__));
    if (!m_Data || !ReadFromFile(path, m_Data, 0, length))
    {
        SubmitLogEntry(MakeLogEntry("Resource image couldn't be loaded completely", kLogModeError, kSourceFile, __LINE__));
        if (m_Data)
            FreeMemory(m_Data, kMemResource);
        // Cleared so that the destructor does not free the buffer a second time.
        m_Data = nullptr;
        return;
    }
    m_Size = static_cast<uint32_t>(length);
    m_Loaded = true;
}

ResourceImage::~ResourceImage()
{
    if (m_Data)
        FreeMemory(m_Data, kMemResource);
}

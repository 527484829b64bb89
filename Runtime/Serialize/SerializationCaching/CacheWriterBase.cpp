#include "Runtime/Serialize/SerializationCaching/CacheWriterBase.h"
#include "Runtime/Utilities/LogAssert.h"

void* CacheWriterBase::GetAddressOfMemory()
{
    SubmitLogEntry(MakeLogEntry("GetAddressOfMemory called on CacheWriterBase which does not support it", kLogModeError,
                                "Runtime/Serialize/SerializationCaching/CacheWriterBase", __LINE__));
    return nullptr;
}

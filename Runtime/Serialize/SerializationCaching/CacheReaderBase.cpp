#include "Runtime/Serialize/SerializationCaching/CacheReaderBase.h"
#include "Runtime/Utilities/LogAssert.h"

void* CacheReaderBase::GetAddressOfMemory()
{
    SubmitLogEntry(MakeLogEntry("GetAddressOfMemory called on CacheReaderBase which does not support it", kLogModeError,
                                "Runtime/Serialize/SerializationCaching/CacheReaderBase", __LINE__));
    return nullptr;
}

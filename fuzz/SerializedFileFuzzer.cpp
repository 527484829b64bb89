// Opens arbitrary bytes as a serialized file: header, metadata of every
// version, type entries with their stored trees, objects, script references
// and externals. A file that opens must answer every query on its tables.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Serialize/SerializationCaching/ExternalMemoryCacheReader.h"
#include "Runtime/Serialize/SerializedFile.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
int SwallowConsoleLine(int32_t, const char*, va_list) { return 0; }

bool Start()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsoleLine);
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted)
        return 0;
    ExternalMemoryCacheReader reader(data, size);
    SerializedFile* file = SerializedFile::Create(kMemSerialization);
    if (file->InitializeRead(&reader, "fuzz.assets", 0) == kSerializedFileOpened)
    {
        const SerializedFileTables& tables = file->GetTables();
        size_t sum = 0;
        for (const SerializedObjectEntry& entry : tables.m_Objects)
        {
            SerializedProduceData produce;
            if (!file->GetProduceData(entry.pathID, produce) || !file->IsAvailable(entry.pathID))
                __builtin_trap();
            sum += file->GetClassOfObject(entry.pathID) != nullptr;
            if (static_cast<uint64_t>(entry.byteStart) + entry.byteSize > size)
                __builtin_trap();
        }
        for (uint64_t i = 0; i < tables.m_Externals.size(); ++i)
            sum += tables.m_Externals[i].pathName.size();
        dynamic_array<int64_t> producible(kMemTempAlloc);
        file->GetProducibleObjects(producible);
        volatile size_t sink = sum + producible.size();
        (void)sink;
    }
    file->Release();
    return 0;
}

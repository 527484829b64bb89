// Reads arbitrary bytes as a stored shader through the binary transfer. The
// running platform's programs must come out whole or not at all: an unpacked
// blob holds its entry table and every entry inside itself. The read shader
// is then parsed: its runtime form is built from whatever records and
// program entries the bytes hold.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Shaders/Shader.h"
#include "Runtime/Shaders/ShaderProgramBlob.h"
#include "fuzz/Support/FuzzObjectModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted)
        return 0;
    Shader* shader = NewRegisteredObject<Shader>();
    if (!shader)
        return 0;
    BinaryReadTransfer reader(0, data, size);
    shader->VirtualTransfer(reader);
    const dynamic_array<uint8_t>& blob = shader->GetProgramBlob();
    if (!blob.empty() && !IsValidProgramBlob(blob.data(), blob.size()))
        __builtin_trap();
    const uint8_t* entry = nullptr;
    uint32_t entrySize = 0;
    for (uint32_t i = 0; shader->GetProgramBlobEntry(i, entry, entrySize); ++i)
    {
        if (entry < blob.data() || entry + entrySize > blob.data() + blob.size())
            __builtin_trap();
    }
    shader->AfterDataRead();
    shader->AwakeFromLoad(0);
    if (shader->GetParsedForm() && shader->IsSupported() && shader->GetPassCount() < 0)
        __builtin_trap();
    DestroySingleObject(shader);
    return 0;
}

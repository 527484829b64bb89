// Reads arbitrary bytes as a stored shader through the binary reader or the
// tolerant reader (against the running type tree, in either byte order),
// then takes it where the engine does: written back as a copy, its
// references visited, and parsed. Tag maps, name tables and texture maps
// must come out in key order with no key twice, whatever the bytes held.
//
// Byte 0: bit 0 the tolerant reader, bit 1 the other byte order; the
// object's data follows.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/PPtrRemapTransfer.h"
#include "Runtime/Serialize/TransferFunctions/SafeBinaryReadConversions.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Shaders/SerializedShader.h"
#include "Runtime/Shaders/Shader.h"
#include "fuzz/Support/FuzzObjectModel.h"
#include "fuzz/Support/FuzzObjectTransfer.h"

namespace
{
TypeTree* gTree = nullptr;

class KeepingFunctor : public GenerateIDFunctor
{
public:
    int32_t MapInstanceID(int32_t instanceID, uint32_t) override { return instanceID; }
};

template <class Entries>
void CheckKeyOrder(const Entries& entries)
{
    for (size_t i = 1; i < entries.size(); ++i)
    {
        if (std::strcmp(entries[i - 1].first.c_str(), entries[i].first.c_str()) >= 0)
            __builtin_trap();
    }
}

void CheckTags(const SerializedTagMap& map)
{
    for (size_t i = 1; i < map.pairs.size(); ++i)
    {
        if (map.pairs[i - 1].name >= map.pairs[i].name)
            __builtin_trap();
    }
}

void CheckStoredForm(const SerializedShader& form)
{
    for (const SerializedSubShader& subShader : form.m_SubShaders)
    {
        CheckTags(subShader.m_Tags);
        for (const SerializedPass& pass : subShader.m_Passes)
        {
            CheckTags(pass.m_Tags);
            CheckTags(pass.m_State.m_Tags);
            CheckKeyOrder(pass.m_NameIndices.entries);
        }
    }
}

bool Start()
{
    if (!StartFuzzObjectModel())
        return false;
    RegisterSafeBinaryReadConversions();
    gTree = BuildRunningTypeTreeOfClass<Shader>();
    return true;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = Start();
    if (!sStarted || size < 1)
        return 0;
    const bool tolerant = (data[0] & 1) != 0;
    const uint32_t options = (data[0] & 2) ? uint32_t(kSwapEndianness) : 0u;
    Shader* shader = NewRegisteredObject<Shader>();
    if (!shader)
        return 0;
    ReadFuzzedObject(*shader, *gTree, tolerant, options, data + 1, size - 1);
    if (const SerializedShader* form = shader->GetStoredForm())
        CheckStoredForm(*form);
    CheckKeyOrder(shader->GetNonModifiableTextures().entries);

    WriteFuzzedObjectBack(*shader);
    KeepingFunctor functor;
    PPtrRemapTransfer remap(0, false);
    remap.SetGenerateIDFunctor(&functor);
    shader->VirtualTransfer(remap);
    shader->AfterDataRead();
    shader->AwakeFromLoad(0);
    DestroySingleObject(shader);
    return 0;
}

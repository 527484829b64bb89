// Reads arbitrary bytes into engine objects through the binary transfer: the
// reader must reject short and inconsistent data without reading past it.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/GameObject.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TagManager.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/PreloadData.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Shaders/ComputeShader.h"
#include "Runtime/Shaders/Material.h"
#include "fuzz/Support/FuzzObjectModel.h"

namespace
{

template <class T>
void ReadInto(uint32_t options, const uint8_t* data, size_t size)
{
    T* object = NewRegisteredObject<T>();
    if (!object)
        return;
    BinaryReadTransfer reader(options, data, size);
    object->VirtualTransfer(reader);
    DestroySingleObject(object);
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size < 1)
        return 0;
    const uint8_t selector = data[0];
    const uint32_t options = (selector & 0x80) ? static_cast<uint32_t>(kDuplicatingObject) : 0u;
    switch ((selector & 0x7F) % 5)
    {
        case 0: ReadInto<GameObject>(options, data + 1, size - 1); break;
        case 1: ReadInto<TagManager>(options, data + 1, size - 1); break;
        case 3: ReadInto<Material>(options, data + 1, size - 1); break;
        case 4: ReadInto<ComputeShader>(options, data + 1, size - 1); break;
        default: ReadInto<PreloadData>(options, data + 1, size - 1); break;
    }
    return 0;
}

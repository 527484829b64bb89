// Reads arbitrary bytes into a transform through the binary transfer, then
// runs its load-time repair: short data, bad counts and references to
// anything (itself included) must end in a clean error or a repaired object.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/Transform.h"
#include "fuzz/Support/FuzzObjectModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size < 1)
        return 0;
    const uint32_t options = (data[0] & 0x80) ? static_cast<uint32_t>(kDuplicatingObject) : 0u;
    Transform* transform = NewRegisteredObject<Transform>();
    if (!transform)
        return 0;
    BinaryReadTransfer reader(options, data + 1, size - 1);
    transform->VirtualTransfer(reader);
    transform->CheckConsistency();
    // Links to other objects are dropped before the object goes.
    transform->GetChildrenInternal().clear();
    transform->SetParentLinkUnchecked(nullptr);
    DestroySingleObject(transform);
    return 0;
}

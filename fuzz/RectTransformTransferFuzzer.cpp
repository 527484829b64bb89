// Reads arbitrary bytes into a rect transform through the binary transfer,
// then derives its rect: short data, bad counts and any float values (NaN and
// infinities included) must end in a clean error or defined values.
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/RectTransform.h"
#include "fuzz/Support/FuzzObjectModel.h"

namespace
{
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    if (!sStarted || size < 1)
        return 0;
    const uint32_t options = (data[0] & 0x80) ? static_cast<uint32_t>(kDuplicatingObject) : 0u;
    RectTransform* rect = NewRegisteredObject<RectTransform>();
    if (!rect)
        return 0;
    BinaryReadTransfer reader(options, data + 1, size - 1);
    rect->VirtualTransfer(reader);
    rect->CheckConsistency();
    // Links to other objects are dropped before the values are used.
    rect->GetChildrenInternal().clear();
    rect->SetParentLinkUnchecked(nullptr);
    rect->AwakeFromLoad(0);
    rect->GetRect();
    rect->GetAnchoredPosition();
    DestroySingleObject(rect);
    return 0;
}

// Reads arbitrary bytes into a rect transform through the binary transfer,
// then derives its rect: short data, bad counts and any float values (NaN and
// infinities included) must end in a clean error or defined values.
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Misc/RuntimeInitialize.h"
#include "Runtime/Scripting/RegisterAllClasses.h"
#include "Runtime/Serialize/TransferFunctions/BinaryReadTransfer.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Transform/RectTransform.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
// Reading errors are expected by the thousand; keep the console quiet.
int SwallowConsoleLine(int32_t, const char*, va_list) { return 0; }

bool StartObjectModel()
{
    RuntimeInitialize();
    SetConsolePrintHook(&SwallowConsoleLine);
    InitializeBaseObjectModule();
    RegisterAllClasses();
    if (!TypeManager::Get()->InitializeAllTypes())
        return false;
    GetMessageHandler().SetRootTypeAndNumberMessages(Object::GetClassType());
    InitGameManagerTypes();
    TypeManager::Get()->CallInitializeClasses();
    GetMessageHandler().Initialize();
    return true;
}
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartObjectModel();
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

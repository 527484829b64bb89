#pragma once
// The layouts of QuarnEngine.Application and of the list of callbacks it
// runs before rendering.
#include <cstdint>
#include "managed/corlib/CorlibTypes.h"
#include "Platform/Kavex/KavexTypes.h"

namespace QuarnEngine
{
struct Application : KavexObject {};
struct BeforeRenderCallbackList : KavexObject {};
// One entry of the before-render list: its order and its callback (may be null).
struct OrderBlock : KavexObject
{
    int32_t order;
    System::Delegate* callback;
};
} // namespace QuarnEngine

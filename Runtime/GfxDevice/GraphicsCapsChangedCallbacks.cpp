#include "Runtime/GfxDevice/GraphicsCapsChangedCallbacks.h"

namespace
{
constinit GraphicsCapsChangedCallbacks gGraphicsCapsChangedCallbacks;
}

GraphicsCapsChangedCallbacks& GetGraphicsCapsChangedCallbacks()
{
    return gGraphicsCapsChangedCallbacks;
}

#include "Runtime/GfxDevice/opengles/GraphicsCapsGLES.h"

namespace
{
GraphicsCapsGLES gGraphicsCapsGLES;
}

GraphicsCapsGLES& GetGraphicsCapsGLES()
{
    return gGraphicsCapsGLES;
}

void ResetGraphicsCapsGLESForTests()
{
    gGraphicsCapsGLES = GraphicsCapsGLES();
}

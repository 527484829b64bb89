#include "Platform/Shell/ShellGLContext.h"

namespace
{
ShellGLContextFactory gFactory = nullptr;
} // namespace

void SetShellGLContextFactory(ShellGLContextFactory factory)
{
    gFactory = factory;
}

ShellGLContext* ShellCreateGLContext(int api)
{
    return gFactory ? gFactory(api) : nullptr;
}

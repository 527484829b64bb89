/*
 * Creates contexts through a replaceable factory; with none installed, creation answers null.
 */
#include "Platform/Shell/ShellGLContext.h"

namespace
{
ShellGLContextFactory gFactory = nullptr;

ShellGLContext* CreateUnsharedContextEGL(int api)
{
    // A null share means that contexts made through the factory share no objects.
    return ShellGLContextCreate(api, nullptr);
}
} // namespace

void SetShellGLContextFactory(ShellGLContextFactory factory)
{
    gFactory = factory;
}

ShellGLContext* ShellCreateGLContext(int api)
{
    return gFactory ? gFactory(api) : nullptr;
}

void InstallShellGLContextFactoryEGL()
{
    SetShellGLContextFactory(&CreateUnsharedContextEGL);
}

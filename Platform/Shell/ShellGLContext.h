#pragma once
// The kit's OpenGL ES contexts, made by the context factory that the display
// surfaces install. Until one is installed no context can be made, so no
// OpenGL ES API is chosen and the engine draws on its null device.

struct ShellGLContext;
// 2 OpenGL ES 2, 3 OpenGL ES 3; null when the API is not available.
using ShellGLContextFactory = ShellGLContext* (*)(int api);

// Null removes the factory.
void SetShellGLContextFactory(ShellGLContextFactory factory);
// A new context of the API, or null.
ShellGLContext* ShellCreateGLContext(int api);

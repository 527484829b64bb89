#pragma once
// QuarnEngine.TouchScreenKeyboard: the handle on the platform keyboard, for
// the packages that keep one open.
#include "managed/CoreModule/CoreModuleTypes.h"

namespace QuarnEngine
{
struct TouchScreenKeyboard : KavexObject
{
    void* m_NativePtr;
    bool m_CanGetSelection;
    bool m_CanSetSelection;
};
} // namespace QuarnEngine

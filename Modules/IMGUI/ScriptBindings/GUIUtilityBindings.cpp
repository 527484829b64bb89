#include "Modules/IMGUI/ScriptBindings/GUIUtilityBindings.h"

namespace GUIUtilityBindings
{
int32_t Internal_GetHotControl()
{
    return 0;
}
} // namespace GUIUtilityBindings

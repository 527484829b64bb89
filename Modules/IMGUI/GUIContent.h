#pragma once
// The native form of what a control shows: its text, its tooltip (both
// UTF-16) and its image's instance ID.
#include <cstdint>
#include "Runtime/Utilities/dynamic_array.h"

namespace IMGUI
{
struct GUIContent
{
    GUIContent() : text(kMemEditorGui), tooltip(kMemEditorGui) {}

    bool HasText() const { return !text.empty(); }

    dynamic_array<uint16_t> text;
    dynamic_array<uint16_t> tooltip;
    int32_t image = 0;
};
} // namespace IMGUI

#pragma once
// The value types of the text rendering module ("QuarnEngine.TextRenderingModule.dll") that the
// engine fills and reads as raw records: the UI vertex and the text generator's character and
// line records. Their layouts are fixed; the engine copies them whole.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
inline constexpr const char kTextRenderingModuleImage[] = "QuarnEngine.TextRenderingModule.dll";

// The UI code's vertex. Defaults: normal (0, 0, -1), tangent (1, 0, 0, -1), white, all uvs zero.
struct UIVertex
{
    Vector3 position{0.0f, 0.0f, 0.0f};
    Vector3 normal{0.0f, 0.0f, -1.0f};
    Vector4 tangent{1.0f, 0.0f, 0.0f, -1.0f};
    Color32 color{255, 255, 255, 255};
    Vector2 uv0{0.0f, 0.0f};
    Vector2 uv1{0.0f, 0.0f};
    Vector2 uv2{0.0f, 0.0f};
    Vector2 uv3{0.0f, 0.0f};
};
static_assert(sizeof(UIVertex) == 76, "vertex lists are copied as raw records");

struct UICharInfo
{
    Vector2 cursorPos;
    float charWidth; // the advance
};
static_assert(sizeof(UICharInfo) == 12, "character lists are copied as raw records");

struct UILineInfo
{
    int32_t startCharIdx;
    int32_t height;
    float topY;
    float leading;
};
static_assert(sizeof(UILineInfo) == 16, "line lists are copied as raw records");
} // namespace QuarnEngine

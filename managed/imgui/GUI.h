#pragma once
// QuarnEngine.GUIUtility and QuarnEngine.GUI as far as the game needs them
// before the immediate-mode GUI draws: the hot control through its extern,
// and DrawTexture recording its rectangle and texture for tests to read.
#include <cstdint>
#include "managed/CoreModule/CoreValueTypes.h"
#include "Runtime/Utilities/dynamic_array.h"

namespace QuarnEngine
{
struct Texture;

struct GUIUtility : KavexObject
{
    // The control that holds the pointer; 0 when none.
    static int32_t get_hotControl();
};

struct GUI : KavexObject
{
    // GUI coordinates: origin at the top left.
    static void DrawTexture(Rect position, Texture* image);
};

struct GUIDrawTextureRecord
{
    Rect position;
    Texture* image;
};

const dynamic_array<GUIDrawTextureRecord>& RecordedGUIDrawTextures();
void ClearRecordedGUIDrawTextures();
} // namespace QuarnEngine

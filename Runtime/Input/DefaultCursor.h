#pragma once
// The default cursor that the player settings install: a texture and its hotspot.
#include <cstdint>
#include "Runtime/Math/Vector2.h"

class Object;

struct CursorState
{
    int32_t kind = 0;
    int32_t textureInstanceID = 0;
    Vector2f hotspot{0.0f, 0.0f};
};

struct DefaultCursorRecord
{
    CursorState current;
    CursorState defaultCursor;
    bool set = false;
};

// With a texture, current and default cursor become that texture with the hotspot;
// with null nothing changes.
void SetDefaultCursor(const Object* texture, Vector2f hotspot);
// The record, created on first use.
const DefaultCursorRecord& GetDefaultCursorRecord();
// Back to the state at creation (tests).
void ResetDefaultCursor();

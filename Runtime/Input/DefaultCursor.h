#pragma once
// The default cursor that the player settings install: a texture and its hotspot.
#include <cstdint>

class Object;

struct CursorHotspot
{
    float x = 0.0f;
    float y = 0.0f;
};

struct CursorState
{
    int32_t kind = 0;
    int32_t textureInstanceID = 0;
    CursorHotspot hotspot;
};

struct DefaultCursorRecord
{
    CursorState current;
    CursorState defaultCursor;
    bool set = false;
};

// With a texture, current and default cursor become that texture with the hotspot;
// with null nothing changes.
void SetDefaultCursor(const Object* texture, CursorHotspot hotspot);
// The record, created on first use.
const DefaultCursorRecord& GetDefaultCursorRecord();
// Back to the state at creation (tests).
void ResetDefaultCursor();

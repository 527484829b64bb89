#pragma once
// Small dense ids for loaded sprites, which render nodes carry instead of
// pointers. Freed ids come back first; 0 is never handed out. Main thread.
#include <cstdint>

// The index part of a new id; 0 when every id is in use.
uint32_t AllocateSpriteID();
// Gives an id back; 0 is ignored.
void FreeSpriteID(uint32_t id);

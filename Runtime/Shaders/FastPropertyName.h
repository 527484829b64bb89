#pragma once
// Interned shader property names: equal names get the same id for the life
// of the process. Built-in names answer their built-in id (top bits 01 over
// the built-in vector index); other names take the next index of the global
// table, from 0. "<noninit>" and null are no property (-1). Any thread: the
// table has its own lock.
#include <cstdint>
#include "Runtime/Shaders/ShaderPropertySheet.h"

struct FastPropertyName
{
    int32_t index = -1;

    // Interns the name (null and "<noninit>" leave the id -1).
    void Init(const char* name);
    // The interned text; "" for -1 or an unknown id.
    const char* GetName() const;
    bool IsValid() const { return index >= 0; }
    bool operator==(const FastPropertyName&) const = default;
};

// The property id of a name, interned as above.
ShaderPropertyID PropertyIDFromName(const char* name);
// The text of an interned id; "" for -1 or an unknown id.
const char* PropertyNameFromID(ShaderPropertyID id);

#pragma once
// Interned shader property names: equal names get the same id, from 0 up.
// Any thread.
#include <cstdint>

struct FastPropertyName
{
    int32_t index = -1;

    // Interns the name (null leaves the id -1).
    void Init(const char* name);
    // The interned text; "" for -1 or an unknown id.
    const char* GetName() const;
    bool IsValid() const { return index >= 0; }
    bool operator==(const FastPropertyName&) const = default;
};

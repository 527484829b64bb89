#pragma once
// Interned shader property names: equal texts get the same 32-bit id for the
// life of the process, so sheets and parameter tables store and compare ids
// only. -1 is no property; the two high bits give the kind (00 dynamic, 01
// built-in vector, 10 built-in matrix, 11 built-in texture) and the low 30
// bits the index. Dynamic ids are dense from 0 ("" is 0) in order of first
// interning; built-in texts answer their table's id. Case matters. Any thread.
#include <cstdint>
#include "Runtime/GfxDevice/ShaderPropertySheet.h"

struct FastPropertyName
{
    int32_t index = -1;

    // Interns the text ("<noninit>" and null give -1). Before the name table
    // starts, the name is recorded and filled at start-up, so a static
    // initialiser may call it with a static text.
    void Init(const char* name);
    // The text of the id; "<noninit>" for -1 and ids never handed out.
    const char* GetName() const;
    bool IsValid() const { return index != -1; }
    bool IsBuiltin() const { return index != -1 && (index & 0xC0000000) != 0; }
    bool operator==(const FastPropertyName&) const = default;
};

// The id of a text, interned as above; -1 before the table starts.
int32_t PropertyNameFromString(const char* name);
ShaderPropertyID PropertyIDFromName(const char* name);
// The text of an id, as FastPropertyName::GetName.
const char* PropertyNameFromID(ShaderPropertyID id);

// The 28-bit hash animation bindings store for a property: CRC-32 of the
// text's bytes (without the terminator) masked with 0x0FFFFFFF.
uint32_t ComputePropertyNameHash(const char* name);
// Sets the name to the interned text with that hash (the greatest text,
// byte-wise, when several have it); -1 when no interned text has it. The
// built-in tables are not searched: only texts interned so far count.
void FindPropertyNameByHash(FastPropertyName& name, uint32_t hash);

/*
 * Turns property names into ids and back through the shared name table, and computes the hash of a
 * name as a CRC cut to its low 28 bits.
 */
#include "Runtime/GfxDevice/FastPropertyName.h"
#include <cstring>
#include "Runtime/Shaders/BuiltinShaderProperties.h"
#include "Runtime/Shaders/ShaderImpl/PropertyNameTable.h"
#include "Runtime/Utilities/Crc32.h"

void FastPropertyName::Init(const char* name)
{
    GetPropertyNameTable().Init(*this, name);
}

const char* FastPropertyName::GetName() const
{
    // The built-in list is asked first; only an id it does not know goes on to the table's dynamic
    // names.
    if (const char* builtin = GetBuiltinShaderPropertyName(index))
        return builtin;
    return GetPropertyNameTable().GetDynamicName(index);
}

int32_t PropertyNameFromString(const char* name)
{
    // A temporary name is never recorded for start-up: nothing would be left to fill.
    return GetPropertyNameTable().Intern(name);
}

ShaderPropertyID PropertyIDFromName(const char* name)
{
    return ShaderPropertyID{PropertyNameFromString(name)};
}

const char* PropertyNameFromID(ShaderPropertyID id)
{
    FastPropertyName property;
    property.index = id.index;
    return property.GetName();
}

uint32_t ComputePropertyNameHash(const char* name)
{
    // Null hashes like the empty string, since neither feeds a byte into the CRC.
    if (!name)
        return Crc32Finish(Crc32Init()) & 0x0FFFFFFFu;
    const uint32_t crc = Crc32UpdateWithTable(Crc32Init(), name, std::strlen(name));
    return Crc32Finish(crc) & 0x0FFFFFFFu;
}

void FindPropertyNameByHash(FastPropertyName& name, uint32_t hash)
{
    name.index = GetPropertyNameTable().FindByHash(hash);
}

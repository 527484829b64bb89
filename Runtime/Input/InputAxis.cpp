/*
 * Hashes an axis name and stores name and hash together, so lookups can compare hashes before
 * comparing the text.
 */
#include "Runtime/Input/InputAxis.h"

uint32_t HashAxisName(const char* name)
{
    uint32_t hash = 2166136261u;
    for (const unsigned char* c = reinterpret_cast<const unsigned char*>(name); *c; ++c)
        hash = (hash ^ *c) * 16777619u;
    return hash;
}

InputAxis::InputAxis(const char* name)
{
    SetName(name);
}

void InputAxis::SetName(const char* name)
{
    m_Name = name;
    nameHash = HashAxisName(name);
}

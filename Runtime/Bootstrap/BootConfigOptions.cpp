/*
 * Looks the key up afresh on each read, in the option's own configuration or else the global one,
 * so nothing is cached and a later change to the configuration shows in the next read.
 */
#include "Runtime/Bootstrap/BootConfigOptions.h"
#include "Runtime/Bootstrap/BootConfigData.h"

bool BootConfigOption::IsPresent() const
{
    const BootConfigData& data = m_Data ? *m_Data : GetBootConfig();
    return data.HasKey(m_Name);
}

const char* BootConfigOption::GetRawValue(uint32_t index) const
{
    const BootConfigData& data = m_Data ? *m_Data : GetBootConfig();
    return data.GetValue(m_Name, index);
}

int32_t BootConfigIntOption::Get(uint32_t index) const
{
    if (!IsPresent())
        return m_Default;
    return ParseBootConfigInt(GetRawValue(index), m_Default);
}

uint32_t BootConfigUIntOption::Get(uint32_t index) const
{
    if (!IsPresent())
        return m_Default;
    return ParseBootConfigUInt(GetRawValue(index), m_Default);
}

bool BootConfigBoolOption::Get(uint32_t index) const
{
    // An absent key has to stop here: the parser takes a null value as true, so a default of false
    // would be lost.
    if (!IsPresent())
        return m_Default;
    return ParseBootConfigBool(GetRawValue(index), m_Default);
}

const char* BootConfigTextOption::Get(uint32_t index) const
{
    if (!IsPresent())
        return m_Default;
    return GetRawValue(index);
}

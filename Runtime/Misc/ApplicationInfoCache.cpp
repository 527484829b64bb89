/*
 * Keeps lazily filled texts and an install mode, each paired with a filled flag under one mutex. A
 * getter runs the caller's fill function only while the flag is down and afterwards answers from
 * the stored value; Clear lowers the flags, so the next read fills again.
 */
#include "Runtime/Misc/ApplicationInfoCache.h"
#include "Runtime/Utilities/RuntimeStatic.h"

namespace
{
RuntimeStatic<ApplicationInfoCache> gApplicationInfoCache(kMemManager, "", "", RuntimeStaticCreation::kOnFirstUse);
} // namespace

ApplicationInfoCache& GetApplicationInfoCache()
{
    return *gApplicationInfoCache;
}

ApplicationInfoCache::ApplicationInfoCache()
    : m_Texts{core::string(kMemString), core::string(kMemString), core::string(kMemString), core::string(kMemString)}
{
}

core::string ApplicationInfoCache::GetOrFill(Field field, FillFunction fill)
{
    if (field < 0 || field >= kFieldCount)
        return core::string(kMemString);
    // The fill runs under the lock: a second first reader waits for the text
    // instead of filling the field again.
    Mutex::AutoLock lock(m_Mutex);
    // The flag decides, not the text: an empty result counts as filled, while a null fill leaves
    // the field open for a later caller.
    if (!m_Filled[field] && fill)
    {
        m_Texts[field] = fill();
        m_Filled[field] = true;
    }
    return m_Texts[field];
}

int32_t ApplicationInfoCache::GetOrFillInstallMode(InstallModeFunction fill)
{
    Mutex::AutoLock lock(m_Mutex);
    if (!m_InstallModeFilled && fill)
    {
        m_InstallMode = fill();
        m_InstallModeFilled = true;
    }
    return m_InstallMode;
}

void ApplicationInfoCache::Clear()
{
    Mutex::AutoLock lock(m_Mutex);
    for (int i = 0; i < kFieldCount; ++i)
    {
        m_Texts[i].clear();
        m_Filled[i] = false;
    }
    m_InstallMode = 0;
    m_InstallModeFilled = false;
}

/*
 * Untyped storage behind the typed callback lists: listeners sit packed in a fixed array, and a
 * function and its user data together identify one. Removal outside a pass closes the gap at once;
 * during a pass it only blanks the slot, and the end of the outermost pass compacts the array.
 */
#include "Runtime/Core/Callbacks/CallbackArray.h"
#include "Runtime/Utilities/LogAssert.h"

void CallbackArrayBase::RegisterEntry(AnyFunction function, void* userData, bool hasUserData)
{
    // Slots blanked during a pass still count here until they are compacted.
    if (m_Count >= kMaxCallback)
    {
        SubmitLogEntry(MakeLogEntry("Callback registration failed. Increase kMaxCallback.", kLogModeError | kLogModeFatal,
                                    "Runtime/Core/Callbacks/CallbackArray", 191));
        return;
    }
    m_Entries[m_Count++] = Entry{function, userData, hasUserData};
}

void CallbackArrayBase::UnregisterEntry(AnyFunction function, void* userData)
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        Entry& entry = m_Entries[i];
        if (entry.function != function || entry.userData != userData)
            continue;
        // The null function makes a running pass skip the slot and marks it for CleanupRemoved.
        entry = Entry{};
        // A running pass indexes the slots: keep this one until the pass ends.
        if (IsInvoking())
            m_NeedsCleanup = true;
        else
            RemoveAt(i);
        return;
    }
}

bool CallbackArrayBase::IsRegisteredEntry(AnyFunction function, void* userData) const
{
    for (uint32_t i = 0; i < m_Count; ++i)
    {
        if (m_Entries[i].function == function && m_Entries[i].userData == userData)
            return true;
    }
    return false;
}

void CallbackArrayBase::EndInvoke()
{
    --m_InvokeDepth;
    if (m_InvokeDepth == 0)
        CleanupRemoved();
}

void CallbackArrayBase::CleanupRemoved()
{
    if (!m_NeedsCleanup || IsInvoking())
        return;
    for (uint32_t i = 0; i < m_Count;)
    {
        // The index stays after a removal because the next entry has moved into it; otherwise the
        // second of two neighbouring blank slots would be missed.
        if (m_Entries[i].function)
            ++i;
        else
            RemoveAt(i);
    }
    m_NeedsCleanup = false;
}

void CallbackArrayBase::RemoveAt(uint32_t index)
{
    if (index >= m_Count)
        return;
    for (uint32_t i = index + 1; i < m_Count; ++i)
        m_Entries[i - 1] = m_Entries[i];
    --m_Count;
    m_Entries[m_Count] = Entry{};
}

// The invoke depth is left alone, since each running pass still lowers it when its scope ends.
void CallbackArrayBase::Clear()
{
    for (uint32_t i = 0; i < m_Count; ++i)
        m_Entries[i] = Entry{};
    m_Count = 0;
    m_NeedsCleanup = false;
}

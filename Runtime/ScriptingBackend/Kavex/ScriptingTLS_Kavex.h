#pragma once
// The table of TLS functions that the scripting runtime's secure connections
// call. The TLS module hands it over at start-up; until the TLS layer is in
// the build every entry is null and the runtime refuses secure connections.
struct ScriptingTLSCallbacks
{
    void* (*m_CreateContext)();
    void (*m_DestroyContext)(void* context);
    int (*m_Handshake)(void* context);
    int (*m_Read)(void* context, void* buffer, int size);
    int (*m_Write)(void* context, const void* buffer, int size);
};

namespace Scripting
{
// The table is not copied: it must outlive the domain. Null removes it.
void SetTLSCallbacks(const ScriptingTLSCallbacks* callbacks);
const ScriptingTLSCallbacks* GetTLSCallbacks();
}

#pragma once
// Transfer kind 13: a managed object's fields filled from a remote-settings
// object. Each field is looked up by its name among the members of the
// object being filled, converted by fixed rules (numbers and booleans into
// one another, never text into numbers or the reverse), and left as it is
// when absent. Nothing is logged.
#include <cstdint>
#include "Modules/QuarnAnalytics/RemoteSettingsValue.h"
#include "Runtime/Core/ScriptingTypes.h"
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"

class ManagedReferencesRegistry;
namespace QuarnEngine
{
namespace Analytics
{
class RemoteSettings;
}
} // namespace QuarnEngine

class RemoteSettingsRead
{
public:
    RemoteSettingsRead(const RemoteSettingsMembers& members, uint32_t options) : m_Options(options), m_Members(&members) {}

    static constexpr bool IsReading() { return true; }
    static constexpr bool IsWriting() { return false; }
    static constexpr bool IsRemapping() { return false; }
    uint32_t GetOptions() const { return m_Options; }
    ManagedReferencesRegistry* GetManagedReferencesRegistry() const { return m_Registry; }
    void SetManagedReferencesRegistry(ManagedReferencesRegistry* registry) { m_Registry = registry; }
    bool WasFound() const { return m_Found; }

    // One member: looked up in the current members, read by read() with
    // the value current (and its members, when it is an object; a value of
    // another kind has none), found set when it exists.
    template <class Read>
    void TransferMember(const char* name, Read&& read);
    // Each element current in turn, as a member that was found.
    template <class Read>
    void ForEachElement(Read&& read);

    const RemoteSettingsValue* GetCurrentValue() const { return m_Value; }
    bool IsCurrentArray() const
    {
        return m_Value && (m_Value->tag == kRemoteSettingsArray || m_Value->tag == kRemoteSettingsMixedArray);
    }

    // The current value by the rules of T.
    template <class T>
    void ReadCurrent(T& value);
    template <class T>
    void Transfer(T& value, const char* name)
    {
        TransferMember(name, [&] { ReadCurrent(value); });
    }

private:
    void Enter(const RemoteSettingsValue* value);

    uint32_t m_Options;
    ManagedReferencesRegistry* m_Registry = nullptr;
    const RemoteSettingsMembers* m_Members;
    const RemoteSettingsValue* m_Value = nullptr;
    bool m_Found = false;
};

template <class Read>
void RemoteSettingsRead::TransferMember(const char* name, Read&& read)
{
    const RemoteSettingsMembers* members = m_Members;
    const RemoteSettingsValue* value = m_Value;
    m_Found = false;
    const RemoteSettingsValue* member = members ? FindRemoteSettingsMember(*members, name) : nullptr;
    if (!member)
        return;
    Enter(member);
    read();
    m_Members = members;
    m_Value = value;
    m_Found = true;
}

template <class Read>
void RemoteSettingsRead::ForEachElement(Read&& read)
{
    const RemoteSettingsMembers* members = m_Members;
    const RemoteSettingsValue* array = m_Value;
    for (size_t i = 0; i < array->elements.size(); ++i)
    {
        Enter(&array->elements[i]);
        read(i);
    }
    m_Members = members;
    m_Value = array;
}

// Registration by the analytics module: the kind-13 table when the scripting
// domain is ready, and a kind-13 list in every class record built meanwhile.
void RegisterRemoteSettingsRead();
void UnregisterRemoteSettingsRead();
void CreateRemoteSettingsReadTraits();

// Fills the object's fields from the members with its class's kind-13 list,
// under the remote-settings lock. Remote settings carry no objects held by
// reference: such fields keep their values.
void ReadManagedObjectFromRemoteSettings(const RemoteSettingsMembers& members, ScriptingObjectPtr object, ScriptingClassPtr klass,
                                         uint32_t options);
// The same from the listener's section, looked up under the lock, so that a
// parse on the cloud thread cannot replace the section while it is read.
// False (nothing read) when the section is not an object.
bool ReadManagedObjectFromRemoteSettings(const QuarnEngine::Analytics::RemoteSettings& listener, ScriptingObjectPtr object,
                                         ScriptingClassPtr klass, uint32_t options);

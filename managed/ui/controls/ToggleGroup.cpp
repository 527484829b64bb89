// QuarnEngine.UI.ToggleGroup: the registered toggles, kept exclusive, and a
// strict group's rule that one of them stays on.
#include <string>
#include "managed/ui/controls/UIControlsTypes.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
int32_t IndexOfToggle(ObjectList* toggles, Toggle* toggle)
{
    for (int32_t i = 0; i < toggles->m_Size; ++i)
        if (toggles->get_Item(i) == toggle)
            return i;
    return -1;
}

// The object's name for a message, characters beyond ASCII as '?'.
std::string NameText(Object* object)
{
    const KavexString* name = IsPresentObject(object) ? NameOfObject(object) : nullptr;
    if (!name)
        return "null";
    std::string text;
    for (int32_t i = 0; i < name->m_Length; ++i)
        text += name->m_Chars[i] < 128 ? static_cast<char>(name->m_Chars[i]) : '?';
    return text;
}
} // namespace

// Walks the group's list as it moves, yielding the toggles that are on then.
struct ActiveToggleEnumerator : KavexObject
{
    ToggleGroup* m_Group;
    int32_t m_Index;
    Toggle* m_Current;

    bool MoveNext()
    {
        ObjectList* toggles = m_Group->m_Toggles;
        // The index moves before the read, so from -1 the first call looks at item 0. With a list
        // of off, on, off, on, successive calls stop at 1 and 3, then the next clears m_Current
        // and returns false.
        while (++m_Index < toggles->m_Size)
        {
            auto* toggle = static_cast<Toggle*>(toggles->get_Item(m_Index));
            if (toggle->get_isOn())
            {
                KavexGCWriteBarrier(&m_Current, toggle);
                return true;
            }
        }
        KavexGCWriteBarrier(&m_Current, static_cast<Toggle*>(nullptr));
        return false;
    }
    KavexObject* get_Current() { return m_Current; }
    void Reset()
    {
        m_Index = -1;
        KavexGCWriteBarrier(&m_Current, static_cast<Toggle*>(nullptr));
    }
};

void ToggleGroup::ctor()
{
    UIBehaviour::ctor();
    // The other methods use m_Toggles without a null check, so the list has to exist before a
    // toggle registers.
    KavexGCWriteBarrier(&m_Toggles, KavexObjectNew(gKavexClassSlot<ObjectList>));
}

void ToggleGroup::RegisterToggle(Toggle* toggle)
{
    // A toggle is listed once however often it registers. New ones go to the end, and the order
    // counts: EnsureValidState picks item 0.
    if (IndexOfToggle(m_Toggles, toggle) < 0)
        m_Toggles->Add(toggle);
}

void ToggleGroup::UnregisterToggle(Toggle* toggle)
{
    const int32_t index = IndexOfToggle(m_Toggles, toggle);
    // An absent toggle is no error: Toggle::SetToggleGroup unregisters first even when the toggle
    // has not joined yet, as on its first enable.
    if (index >= 0)
        m_Toggles->RemoveAt(index);
}

void ToggleGroup::NotifyToggleOn(Toggle* toggle, bool sendCallback)
{
    if (!IsPresentObject(toggle) || IndexOfToggle(m_Toggles, toggle) < 0)
    {
        const std::string message = "Toggle " + NameText(toggle) + " is not part of ToggleGroup " + NameText(this);
        CorlibRaise("ArgumentException", message.c_str());
    }
    for (int32_t i = 0; i < m_Toggles->m_Size; ++i)
    {
        auto* other = static_cast<Toggle*>(m_Toggles->get_Item(i));
        // This relies on the given toggle already reading as on. Otherwise, in a strict group, the
        // last active member to go off would find none on and turn itself back on.
        if (other != toggle)
            other->Set(false, sendCallback);
    }
}

void ToggleGroup::EnsureValidState()
{
    if (get_allowSwitchOff() || AnyTogglesOn() || m_Toggles->m_Size == 0)
        return;
    auto* first = static_cast<Toggle*>(m_Toggles->get_Item(0));
    // None is on here, so this is a real change and fires the event. An active toggle whose
    // m_Group is this group already notifies it from within Set; the call below then finds the
    // others off, and their Set returns at once.
    first->Set(true, true);
    NotifyToggleOn(first, true);
}

bool ToggleGroup::AnyTogglesOn()
{
    // Only registered toggles count, so one that is on but disabled does not satisfy a strict
    // group.
    for (int32_t i = 0; i < m_Toggles->m_Size; ++i)
        if (static_cast<Toggle*>(m_Toggles->get_Item(i))->get_isOn())
            return true;
    return false;
}

System::Collections::IEnumerator* ToggleGroup::ActiveToggles()
{
    auto* enumerator = static_cast<ActiveToggleEnumerator*>(KavexObjectNew(gKavexClassSlot<ActiveToggleEnumerator>));
    KavexGCWriteBarrier(&enumerator->m_Group, this);
    // -1 stands before the first item; starting at 0 would make the first MoveNext skip item 0.
    enumerator->m_Index = -1;
    // The C++ struct does not derive from IEnumerator; its class registration at the end declares
    // the interface.
    return reinterpret_cast<System::Collections::IEnumerator*>(enumerator);
}

void ToggleGroup::SetAllTogglesOff(bool sendCallback)
{
    const bool allowed = get_allowSwitchOff();
    // Toggle::Set consults this flag. In a strict group with only A on, A.Set(false) would
    // otherwise end with A on again. Listeners that run during the loop see the flag as true.
    set_allowSwitchOff(true);
    for (int32_t i = 0; i < m_Toggles->m_Size; ++i)
        static_cast<Toggle*>(m_Toggles->get_Item(i))->Set(false, sendCallback);
    set_allowSwitchOff(allowed);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "ToggleGroup", ToggleGroup, UIBehaviour)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    using Notify = void (ToggleGroup::*)(Toggle*, bool);
    using AllOff = void (ToggleGroup::*)(bool);
    kx.Flags(kKavexClassPublic);
    kx.Field("m_AllowSwitchOff", &Self::m_AllowSwitchOff, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // Registered without SerializeField, unlike m_AllowSwitchOff: membership is built at run time
    // as toggles enable.
    kx.Field("m_Toggles", &Self::m_Toggles, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_allowSwitchOff)
    KX_METHOD(set_allowSwitchOff)
    KX_METHOD(RegisterToggle)
    KX_METHOD(UnregisterToggle)
    kx.Method<static_cast<Notify>(&Self::NotifyToggleOn)>("NotifyToggleOn");
    KX_METHOD(EnsureValidState)
    KX_METHOD(AnyTogglesOn)
    KX_METHOD(ActiveToggles)
    kx.Method<static_cast<AllOff>(&Self::SetAllTogglesOff)>("SetAllTogglesOff");
    kx.Method<&Self::Start>("Start", kVirtual);
KX_END()

KX_CLASS(kUIImage, "QuarnEngine.UI", "ActiveToggleEnumerator", ActiveToggleEnumerator, KavexObject)
    kx.Flags(kKavexClassSealed);
    kx.NestedIn<ToggleGroup>();
    kx.Implements<System::Collections::IEnumerator>();
    kx.Field("m_Group", &Self::m_Group, kKavexFieldPrivate);
    kx.Field("m_Index", &Self::m_Index, kKavexFieldPrivate);
    kx.Field("m_Current", &Self::m_Current, kKavexFieldPrivate);
    kx.Method<&Self::MoveNext>("MoveNext", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::get_Current>("get_Current", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::Reset>("Reset", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

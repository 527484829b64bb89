/*
 * Carries script calls over to the native Animator. Each instance call first turns the managed
 * object into an Animator reference through Self, then forwards its arguments. Parameter calls get
 * a status back, which ReportByID or ReportByName turns into a warning unless it is success. Calls
 * by name hash the text and then take the same route as calls by id. get_parameters instead builds
 * managed objects by writing into their fields at offsets looked up by name.
 */
#include "Modules/Animation/ScriptBindings/AnimatorBindings.h"
#include <cstring>
#include "Modules/Animation/AnimationModuleImage.h"
#include "Modules/Animation/AnimationModuleRecords.h"
#include "Modules/Animation/Animator.h"
#include "Runtime/Scripting/ManagedStringArgument.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Utilities/LogAssert.h"

namespace
{
const char kSourceFile[] = "Modules/Animation/ScriptBindings/AnimatorBindings";

Animator& Self(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Animator>(self).GetReference();
}

// The text is converted first, so the length passed on counts UTF-8 bytes and not characters: "é"
// is hashed as two bytes.
int32_t HashOf(ScriptingStringPtr name)
{
    if (!name)
        return 0;
    ManagedStringArgument text(name);
    const core::string utf8 = text.ToCoreString();
    return Animator::StringToHash(utf8.c_str(), utf8.size());
}

// Where the fields of a managed AnimatorControllerParameter lie.
struct ParameterLayout
{
    // Null means the layout could not be resolved, and the offsets must not be used.
    ScriptingClassPtr klass = nullptr;
    // This and the following offsets are in bytes from the start of the managed object, as
    // WriteFieldAt adds them to its address.
    int32_t name = 0;
    int32_t type = 0;
    int32_t defaultFloat = 0;
    int32_t defaultInt = 0;
    int32_t defaultBool = 0;
};

// Leaves offset as it was when the class has no such field, and answers false so that the caller's
// chain of lookups stops there.
bool FieldOffset(ScriptingClassPtr klass, const char* name, int32_t& offset)
{
    ScriptingFieldPtr field = Scripting::GetFieldFromName(klass, name);
    if (!field)
        return false;
    offset = Scripting::GetFieldOffset(field);
    return true;
}

// All or nothing: the first missing field ends the chain. Offsets found before it stay filled in,
// so klass is set back to null to mark the whole layout as unusable.
bool ResolveParameterLayout(ParameterLayout& layout)
{
    layout.klass = Scripting::GetClassFromImage(kAnimationModuleImage, "QuarnEngine", "AnimatorControllerParameter");
    if (layout.klass && FieldOffset(layout.klass, "m_Name", layout.name) && FieldOffset(layout.klass, "m_ParameterType", layout.type) &&
        FieldOffset(layout.klass, "m_DefaultFloatValue", layout.defaultFloat) &&
        FieldOffset(layout.klass, "m_DefaultIntValue", layout.defaultInt) && FieldOffset(layout.klass, "m_DefaultBoolValue", layout.defaultBool))
        return true;
    SubmitLogEntry(MakeLogEntry("The managed AnimatorControllerParameter does not have the fields the Animator fills.", kLogModeError,
                                kSourceFile, __LINE__));
    layout.klass = nullptr;
    return false;
}

// Copies raw bytes without telling the garbage collector, so it suits plain values only; a
// reference has to go through GCWriteBarrier. T sets how many bytes are written and must match the
// width of the managed field, or neighbouring fields are overwritten.
template <class T>
void WriteFieldAt(ScriptingObjectPtr object, int32_t offset, const T& value)
{
    std::memcpy(reinterpret_cast<char*>(object) + offset, &value, sizeof(T));
}

// A failing status is reported with the parameter's id or name.
void ReportByName(const Animator& animator, AnimatorParameterStatus status, ScriptingStringPtr name)
{
    // Leaves before the name is converted, so a successful call does not pay for a string it will
    // not print.
    if (status == kAnimatorParameterSuccess)
        return;
    // A null name is reported as empty text.
    const core::string text = name ? ManagedStringArgument(name).ToCoreString() : core::string();
    animator.ReportParameterStatus(status, text.c_str());
}

void ReportByID(const Animator& animator, AnimatorParameterStatus status, int32_t id)
{
    if (status != kAnimatorParameterSuccess)
        animator.ReportParameterStatusForID(status, id);
}
} // namespace

void AnimatorBindings::GetAnimatorStateInfo(ScriptingObjectPtr self, int32_t layer, int32_t selector, AnimatorStateInfo& out)
{
    Self(self).GetAnimatorStateInfo(layer, selector, out);
}

void AnimatorBindings::GetAnimatorTransitionInfo(ScriptingObjectPtr self, int32_t layer, AnimatorTransitionInfo& out)
{
    Self(self).GetAnimatorTransitionInfo(layer, out);
}

bool AnimatorBindings::IsInTransition(ScriptingObjectPtr self, int32_t layer)
{
    return Self(self).IsInTransition(layer);
}

ScriptingArrayPtr AnimatorBindings::get_parameters(ScriptingObjectPtr self)
{
    const Animator& animator = Self(self);
    ParameterLayout layout;
    // Checked before anything is allocated. On failure the script receives null, while an animator
    // without parameters gives an empty array.
    if (!ResolveParameterLayout(layout))
        return nullptr;
    const dynamic_array<AnimatorControllerParameter> parameters = animator.GetParameters();
    // The elements are references to objects, hence the size of a pointer and not of a parameter.
    ScriptingArrayPtr array = Scripting::NewScriptingArray(layout.klass, int32_t(sizeof(void*)), uint32_t(parameters.size()));
    for (uint32_t i = 0; i < parameters.size(); ++i)
    {
        const AnimatorControllerParameter& parameter = parameters[i];
        ScriptingObjectPtr managed = Scripting::NewObject(layout.klass);
        // The name is the one field that holds a managed reference, so the collector must learn of
        // the store; a plain copy could let the string be freed while the object still uses it.
        Scripting::GCWriteBarrier(reinterpret_cast<char*>(managed) + layout.name,
                                  reinterpret_cast<ScriptingObjectPtr>(Scripting::NewString(parameter.m_Name.c_str())));
        WriteFieldAt(managed, layout.type, parameter.m_Type);
        WriteFieldAt(managed, layout.defaultFloat, parameter.m_DefaultFloat);
        WriteFieldAt(managed, layout.defaultInt, parameter.m_DefaultInt);
        WriteFieldAt(managed, layout.defaultBool, parameter.m_DefaultBool);
        Scripting::SetScriptingArrayObjectElement(array, i, managed);
    }
    return array;
}

void AnimatorBindings::Play(ScriptingObjectPtr self, int32_t stateNameHash, int32_t layer, float normalizedTime)
{
    Self(self).Play(stateNameHash, layer, normalizedTime);
}

bool AnimatorBindings::get_hasBoundPlayables(ScriptingObjectPtr self)
{
    return Self(self).HasBoundPlayables();
}

int32_t AnimatorBindings::StringToHash(ScriptingStringPtr name)
{
    return HashOf(name);
}

void AnimatorBindings::SetFloatID(ScriptingObjectPtr self, int32_t id, float value)
{
    Animator& animator = Self(self);
    // The setter runs while the arguments are evaluated, so its status is known before ReportByID
    // is entered.
    ReportByID(animator, animator.SetFloatID(id, value), id);
}

float AnimatorBindings::GetFloatID(ScriptingObjectPtr self, int32_t id)
{
    const Animator& animator = Self(self);
    // Starts at zero so that a getter which fails without writing still gives the script a defined
    // value.
    float value = 0.0f;
    const AnimatorParameterStatus status = animator.GetFloatID(id, value);
    ReportByID(animator, status, id);
    return value;
}

void AnimatorBindings::SetBoolID(ScriptingObjectPtr self, int32_t id, bool value)
{
    Animator& animator = Self(self);
    ReportByID(animator, animator.SetBoolID(id, value), id);
}

bool AnimatorBindings::GetBoolID(ScriptingObjectPtr self, int32_t id)
{
    const Animator& animator = Self(self);
    bool value = false;
    // The status travels apart from the value, so a stored false is not mistaken for a failure.
    const AnimatorParameterStatus status = animator.GetBoolID(id, value);
    ReportByID(animator, status, id);
    return value;
}

void AnimatorBindings::SetIntegerID(ScriptingObjectPtr self, int32_t id, int32_t value)
{
    Animator& animator = Self(self);
    ReportByID(animator, animator.SetIntegerID(id, value), id);
}

int32_t AnimatorBindings::GetIntegerID(ScriptingObjectPtr self, int32_t id)
{
    const Animator& animator = Self(self);
    int32_t value = 0;
    const AnimatorParameterStatus status = animator.GetIntegerID(id, value);
    ReportByID(animator, status, id);
    return value;
}

void AnimatorBindings::SetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = Self(self);
    // The hash cannot be turned back into text, so the original name goes along for the warning. A
    // null name becomes id 0 and is looked up like any other id.
    ReportByName(animator, animator.SetTriggerID(HashOf(name)), name);
}

void AnimatorBindings::SetTriggerID(ScriptingObjectPtr self, int32_t id)
{
    Animator& animator = Self(self);
    ReportByID(animator, animator.SetTriggerID(id), id);
}

void AnimatorBindings::ResetTriggerString(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    Animator& animator = Self(self);
    // Differs from ResetTriggerID on the Animator only in hashing first; a failure is reported
    // under the name the script passed, not under its hash.
    ReportByName(animator, animator.ResetTriggerID(HashOf(name)), name);
}

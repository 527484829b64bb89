#include "Modules/IMGUI/ScriptBindings/GUIContentConversion.h"
#include <cstring>
#include "Modules/IMGUI/GUIContent.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Utilities/LogAssert.h"

namespace IMGUI
{
namespace
{
constexpr int kGUIContentRingSize = 4;

struct GUIContentRing
{
    GUIContent contents[kGUIContentRingSize];
    int next = 0;
};

GUIContentRing& ContentRing()
{
    static GUIContentRing ring;
    return ring;
}

// The field's object reference, null when the class has no such field.
ScriptingObjectPtr ReadScriptReferenceField(ScriptingObjectPtr object, const char* name)
{
    ScriptingFieldPtr field = Scripting::GetFieldFromName(Scripting::GetObjectClass(object), name);
    if (!field)
        return nullptr;
    ScriptingObjectPtr value = nullptr;
    memcpy(&value, reinterpret_cast<const char*>(object) + Scripting::GetFieldOffset(field), sizeof(value));
    return value;
}

void CopyScriptString(ScriptingObjectPtr value, dynamic_array<uint16_t>& out)
{
    out.clear();
    auto* string = reinterpret_cast<ScriptingStringPtr>(value);
    if (!string)
        return;
    const int32_t length = Scripting::GetStringLength(string);
    const char16_t* chars = Scripting::GetStringChars(string);
    out.resize_uninitialized(size_t(length));
    if (length > 0)
        memcpy(out.data(), chars, sizeof(uint16_t) * size_t(length));
}
} // namespace

GUIContent& ConvertScriptGUIContent(ScriptingObjectPtr content)
{
    GUIContentRing& ring = ContentRing();
    GUIContent& native = ring.contents[ring.next];
    ring.next = (ring.next + 1) % kGUIContentRingSize;
    if (!content)
    {
        SubmitLogEntry(MakeLogEntry("GUIContent is null. Use GUIContent.none.", kLogModeWarningWithFileLine,
                                    "Modules/IMGUI/ScriptBindings/GUIContentConversion.cpp", __LINE__));
        native.text.clear();
        native.tooltip.clear();
        native.image = 0;
        return native;
    }
    CopyScriptString(ReadScriptReferenceField(content, "m_Text"), native.text);
    CopyScriptString(ReadScriptReferenceField(content, "m_Tooltip"), native.tooltip);
    native.image = Scripting::GetInstanceIDFromScriptingWrapper(ReadScriptReferenceField(content, "m_Image"));
    return native;
}

void ReleaseGUIContentRing()
{
    GUIContentRing& ring = ContentRing();
    for (GUIContent& content : ring.contents)
    {
        content.text.clear_dealloc();
        content.tooltip.clear_dealloc();
        content.image = 0;
    }
    ring.next = 0;
}
} // namespace IMGUI

#include "managed/imgui/GUI.h"
#include "managed/CoreModule/CoreTexture.h"
#include "managed/imgui/GUILayout.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
dynamic_array<GUIDrawTextureRecord> gGUIDrawTextures{kMemDynamicArray};
Event* gMasterEvent = nullptr;
Event* gCurrentEvent = nullptr;
} // namespace

int32_t GUIUtility::get_hotControl()
{
    static const KavexInternalCallSite<int32_t()> site(&gKavexClassSlot<GUIUtility>, "Internal_GetHotControl", 0);
    return site();
}

void GUIUtility::BeginGUI(int32_t, int32_t, int32_t) {}

void GUIUtility::EndGUI(int32_t) {}

bool GUIUtility::EndGUIFromException(KavexObject*)
{
    return false;
}

void GUIUtility::MarkGUIChanged() {}

void GUIUtility::TakeCapture() {}

void GUIUtility::RemoveCapture() {}

void Event::Internal_MakeMasterEventCurrent(int32_t displayIndex)
{
    static const KavexInternalCallSite<void*(int32_t)> create(&gKavexClassSlot<Event>, "Internal_Create", 1);
    static const KavexInternalCallSite<void(Event*, int32_t)> setDisplay(&gKavexClassSlot<Event>, "set_displayIndex", 1);
    static const KavexInternalCallSite<void(void*)> setNative(&gKavexClassSlot<Event>, "Internal_SetNativeEvent", 1);
    if (!gMasterEvent)
    {
        auto* event = static_cast<Event*>(KavexObjectNew(gKavexClassSlot<Event>));
        event->m_Ptr = create(displayIndex);
        gMasterEvent = event;
    }
    setDisplay(gMasterEvent, displayIndex);
    gCurrentEvent = gMasterEvent;
    setNative(gMasterEvent->m_Ptr);
}

Event* Event::get_current()
{
    return gCurrentEvent;
}

int32_t Event::get_type()
{
    static const KavexInternalCallSite<int32_t(Event*)> site(&gKavexClassSlot<Event>, "get_type", 0);
    return site(this);
}

int32_t GUITargetAttribute::GetGUITargetAttrValue(KavexObject*, KavexString*)
{
    return -1;
}

void GUI::DrawTexture(Rect position, Texture* image)
{
    gGUIDrawTextures.push_back(GUIDrawTextureRecord{position, image});
}

const dynamic_array<GUIDrawTextureRecord>& RecordedGUIDrawTextures()
{
    return gGUIDrawTextures;
}

void ClearRecordedGUIDrawTextures()
{
    gGUIDrawTextures.clear();
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUIUtility", GUIUtility, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.StaticInternalCall<int32_t()>("Internal_GetHotControl");
    KX_STATIC(get_hotControl)
    KX_STATIC(BeginGUI)
    KX_STATIC(EndGUI)
    KX_STATIC(EndGUIFromException)
    KX_STATIC(MarkGUIChanged)
    KX_STATIC(TakeCapture)
    KX_STATIC(RemoveCapture)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "Event", Event, KavexObject)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.StaticField("s_MasterEvent", &gMasterEvent, kKavexFieldPrivate);
    kx.StaticField("s_Current", &gCurrentEvent, kKavexFieldPrivate);
    kx.StaticInternalCall<void*(int32_t)>("Internal_Create");
    kx.StaticInternalCall<void(void*)>("Internal_SetNativeEvent");
    kx.InternalCall<void(int32_t)>("set_displayIndex");
    kx.InternalCall<int32_t()>("get_type");
    KX_STATIC(Internal_MakeMasterEventCurrent)
    KX_STATIC(get_current)
    KX_METHOD(get_type)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUITargetAttribute", GUITargetAttribute, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(GetGUITargetAttrValue)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUI", GUI, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(DrawTexture)
KX_END()

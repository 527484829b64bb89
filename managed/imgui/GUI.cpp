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

void Event::Internal_MakeMasterEventCurrent(int32_t) {}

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
    KX_STATIC(Internal_MakeMasterEventCurrent)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUITargetAttribute", GUITargetAttribute, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(GetGUITargetAttrValue)
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUI", GUI, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(DrawTexture)
KX_END()

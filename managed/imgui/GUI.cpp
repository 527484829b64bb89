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
KX_END()

KX_CLASS(kIMGUIModuleImage, "QuarnEngine", "GUI", GUI, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(DrawTexture)
KX_END()

#include "managed/imgui/GUILayoutUtility.h"
#include "managed/imgui/GUIContent.h"
#include "managed/imgui/GUIStyle.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
dynamic_array<GUILayoutUtilityRecord> gGUILayoutUtilityCalls{kMemDynamicArray};

void Note(GUILayoutUtilityCall call, int32_t id = 0, bool isWindow = false, GUIStyle* style = nullptr, int32_t optionCount = -1)
{
    gGUILayoutUtilityCalls.push_back(GUILayoutUtilityRecord{call, id, isWindow, style, optionCount});
}
} // namespace

void GUILayoutUtility::BeginLayoutPass(int32_t instanceID)
{
    Note(GUILayoutUtilityCall::kBeginLayoutPass, instanceID);
}

void GUILayoutUtility::SelectLayoutCache(int32_t instanceID, bool isWindow)
{
    Note(GUILayoutUtilityCall::kSelectLayoutCache, instanceID, isWindow);
}

void GUILayoutUtility::BeginWindowLayout(int32_t windowID, GUIStyle* style, GUILayoutOptions* options)
{
    Note(GUILayoutUtilityCall::kBeginWindowLayout, windowID, true, style, options ? static_cast<int32_t>(options->Length()) : -1);
}

void GUILayoutUtility::LayoutTopGroup()
{
    Note(GUILayoutUtilityCall::kLayoutTopGroup);
}

void GUILayoutUtility::LayoutTopGroupToScreen()
{
    Note(GUILayoutUtilityCall::kLayoutTopGroupToScreen);
}

const dynamic_array<GUILayoutUtilityRecord>& RecordedGUILayoutUtilityCalls()
{
    return gGUILayoutUtilityCalls;
}

void ClearRecordedGUILayoutUtilityCalls()
{
    gGUILayoutUtilityCalls.clear();
}
} // namespace QuarnEngine

using QuarnEngine::GUILayoutUtility;

KX_CLASS(QuarnEngine::kIMGUIModuleImage, "QuarnEngine", "GUILayoutUtility", GUILayoutUtility, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(BeginLayoutPass)
    KX_STATIC(SelectLayoutCache)
    KX_STATIC(BeginWindowLayout)
    KX_STATIC(LayoutTopGroup)
    KX_STATIC(LayoutTopGroupToScreen)
KX_END()

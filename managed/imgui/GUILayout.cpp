#include "managed/imgui/GUILayout.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine
{
namespace
{
constexpr int32_t kFixedWidth = 0;

dynamic_array<GUILayoutRecord> gGUILayoutRecords{kMemDynamicArray};
core::string gPressedButton;
bool gButtonPressed = false;

float WidthOf(GUILayoutOptions* options)
{
    float width = -1.0f;
    for (uintptr_t i = 0; options && i < options->Length(); ++i)
    {
        if (GUILayoutOption* option = (*options)[i]; option && option->type == kFixedWidth)
            width = option->value;
    }
    return width;
}

void Record(GUILayoutCall call, KavexString* text, GUILayoutOptions* options, Vector2 scroll = Vector2(0.0f, 0.0f))
{
    GUILayoutRecord& record = gGUILayoutRecords.emplace_back();
    record.call = call;
    if (text)
        record.text = Scripting::ScriptingStringToCoreString(text);
    record.width = WidthOf(options);
    record.scroll = scroll;
}
} // namespace

void GUILayout::Label(KavexString* text, GUILayoutOptions* options)
{
    Record(GUILayoutCall::kLabel, text, options);
}

bool GUILayout::Button(KavexString* text, GUILayoutOptions* options)
{
    Record(GUILayoutCall::kButton, text, options);
    const bool clicked = gButtonPressed && gGUILayoutRecords.back().text == gPressedButton;
    if (clicked)
        gButtonPressed = false;
    return clicked;
}

GUILayoutOption* GUILayout::Width(float width)
{
    auto* option = static_cast<GUILayoutOption*>(KavexObjectNew(gKavexClassSlot<GUILayoutOption>));
    option->type = kFixedWidth;
    option->value = width;
    return option;
}

void GUILayout::BeginHorizontal(GUILayoutOptions* options)
{
    Record(GUILayoutCall::kBeginHorizontal, nullptr, options);
}

void GUILayout::EndHorizontal()
{
    Record(GUILayoutCall::kEndHorizontal, nullptr, nullptr);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, GUILayoutOptions* options)
{
    Record(GUILayoutCall::kBeginScrollView, nullptr, options, scrollPosition);
    return scrollPosition;
}

void GUILayout::EndScrollView()
{
    Record(GUILayoutCall::kEndScrollView, nullptr, nullptr);
}

const dynamic_array<GUILayoutRecord>& RecordedGUILayout()
{
    return gGUILayoutRecords;
}

void ClearRecordedGUILayout()
{
    gGUILayoutRecords.clear();
    gButtonPressed = false;
}

void PressGUILayoutButton(const char* text)
{
    gPressedButton = text;
    gButtonPressed = true;
}
} // namespace QuarnEngine

using QuarnEngine::GUILayout;
using QuarnEngine::GUILayoutOption;

KX_CLASS(QuarnEngine::kIMGUIModuleImage, "QuarnEngine", "GUILayoutOption", GUILayoutOption, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("type", &Self::type, kKavexFieldPrivate);
    kx.Field("value", &Self::value, kKavexFieldPrivate);
KX_END()

KX_CLASS(QuarnEngine::kIMGUIModuleImage, "QuarnEngine", "GUILayout", GUILayout, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(Label)
    KX_STATIC(Button)
    KX_STATIC(Width)
    KX_STATIC(BeginHorizontal)
    KX_STATIC(EndHorizontal)
    KX_STATIC(BeginScrollView)
    KX_STATIC(EndScrollView)
KX_END()

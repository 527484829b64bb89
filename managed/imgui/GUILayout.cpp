#include "managed/imgui/GUILayout.h"
#include "Platform/Kavex/KavexClassBuilder.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"

namespace QuarnEngine
{
namespace
{
dynamic_array<GUILayoutRecord> gGUILayoutRecords{kMemDynamicArray};
core::string gPressedButton;
bool gButtonPressed = false;

float WidthOf(GUILayoutOptions* options)
{
    float width = -1.0f;
    for (uintptr_t i = 0; options && i < options->Length(); ++i)
    {
        if (GUILayoutOption* option = (*options)[i]; option && option->type == kLayoutFixedWidth && option->value)
            width = *static_cast<const float*>(KavexObjectUnbox(option->value));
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
    return NewGUILayoutOption(kLayoutFixedWidth, width);
}

GUILayoutOption* GUILayout::Height(float height)
{
    return NewGUILayoutOption(kLayoutFixedHeight, height);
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

KX_CLASS(QuarnEngine::kIMGUIModuleImage, "QuarnEngine", "GUILayout", GUILayout, KavexObject)
    kx.Flags(kKavexClassPublic);
    KX_STATIC(Label)
    KX_STATIC(Button)
    KX_STATIC(Width)
    KX_STATIC(Height)
    KX_STATIC(BeginHorizontal)
    KX_STATIC(EndHorizontal)
    KX_STATIC(BeginScrollView)
    KX_STATIC(EndScrollView)
KX_END()

#pragma once
// The native GUI style behind every managed style: its name, the eight
// states' backgrounds and text colours, the four margins, the font and the
// layout settings. Object references (backgrounds, font) stay instance ids
// until the GUI uses them.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/RectOffset.h"
#include "Runtime/Math/Vector2.h"

struct GUIStyleState
{
    int32_t m_Background = 0;
    ColorRGBAf m_TextColor{0.0f, 0.0f, 0.0f, 1.0f};

    bool operator==(const GUIStyleState&) const = default;

    static const char* GetTypeString() { return "GUIStyleState"; }
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

struct GUIStyle
{
    static constexpr int kStateCount = 8;

    core::string m_Name;
    // normal, hover, active, focused, then the four "on" states in that order.
    GUIStyleState m_States[kStateCount];
    RectOffset m_Border;
    RectOffset m_Margin;
    RectOffset m_Padding;
    RectOffset m_Overflow;
    int32_t m_Font = 0;
    int32_t m_Alignment = 0;
    bool m_WordWrap = false;
    bool m_RichText = true;
    int32_t m_TextClipping = 0;
    int32_t m_ImagePosition = 0;
    Vector2f m_ContentOffset{0.0f, 0.0f};
    Vector2f m_ClipOffset{0.0f, 0.0f};
    float m_FixedWidth = 0.0f;
    float m_FixedHeight = 0.0f;
    int32_t m_FontSize = 0;
    int32_t m_FontStyle = 0;
    bool m_StretchWidth = true;
    bool m_StretchHeight = false;

    bool operator==(const GUIStyle&) const = default;

    static const char* GetTypeString() { return "GUIStyle"; }
    // The stored form: the name, the states, the margins, the font, then the
    // settings; the clip offset is not stored.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);
};

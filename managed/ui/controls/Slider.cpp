// QuarnEngine.UI.Slider: a value kept within its range.
#include "managed/CoreModule/CoreMathf.h"
#include "managed/ui/controls/UIControlsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
void Slider::ctor()
{
    Selectable::ctor();
    m_MinValue = 0.0f;
    m_MaxValue = 1.0f;
    m_Value = 0.0f;
}

void Slider::set_minValue(float value)
{
    if (m_MinValue == value)
        return;
    m_MinValue = value;
    Set(m_Value);
}

void Slider::set_maxValue(float value)
{
    if (m_MaxValue == value)
        return;
    m_MaxValue = value;
    Set(m_Value);
}

float Slider::get_normalizedValue()
{
    if (Mathf::Approximately(m_MinValue, m_MaxValue))
        return 0.0f;
    return Mathf::InverseLerp(m_MinValue, m_MaxValue, get_value());
}

void Slider::set_normalizedValue(float value)
{
    set_value(Mathf::Lerp(m_MinValue, m_MaxValue, value));
}

void Slider::Set(float input)
{
    m_Value = Mathf::Clamp(input, m_MinValue, m_MaxValue);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Slider", Slider, Selectable)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_MinValue", &Self::m_MinValue, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MaxValue", &Self::m_MaxValue, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Value", &Self::m_Value, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_minValue)
    KX_METHOD(set_minValue)
    KX_METHOD(get_maxValue)
    KX_METHOD(set_maxValue)
    kx.Method<&Self::get_value>("get_value", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::set_value>("set_value", kKavexMethodPublic | kKavexMethodVirtual);
    KX_METHOD(get_normalizedValue)
    KX_METHOD(set_normalizedValue)
KX_END()

// QuarnEngine.UI.FontData: defaults, plain properties and the repair of
// stored sizes.
#include "managed/ui/core/FontData.h"
#include <algorithm>
#include "managed/text/Font.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/events/UIFormerName.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Names the stored fields went by before. They are named arrays because C++ does not accept a
// string literal as a template argument, and UIFormerName takes the name as one.
constexpr char kFontDataFormerFont[] = "font";
constexpr char kFontDataFormerFontSize[] = "fontSize";
constexpr char kFontDataFormerFontStyle[] = "fontStyle";
constexpr char kFontDataFormerAlignment[] = "alignment";
constexpr char kFontDataFormerRichText[] = "richText";
} // namespace

FontData* FontData::get_defaultFontData()
{
    // The fields not written below (font, style, best fit, alignment, overflow modes) keep the
    // zero of a new object, which is the default wanted for each. A new field whose default is not
    // zero has to be set here.
    auto* data = static_cast<FontData*>(KavexObjectNew(gKavexClassSlot<FontData>));
    data->m_FontSize = 14;
    data->m_MinSize = 10;
    data->m_MaxSize = 40;
    data->m_RichText = KavexBoolean::From(true);
    data->m_LineSpacing = 1.0f;
    return data;
}

void FontData::set_font(Font* value)
{
    // The font is a reference to a collected object, so the store goes through the write barrier;
    // the other setters write plain values and need none.
    KavexGCWriteBarrier(&m_Font, value);
}

void FontData::OnAfterDeserialize()
{
    // The size comes first because it is a bound of the two ranges below: once it lies in 0..300,
    // both calls get a lower bound no greater than the upper one, which std::clamp requires. A
    // stored size of 500 with range 20..5 becomes 300 with range 20..300; a size of -3 with range
    // 10..40 becomes 0 with range 0..40. The setters do no such clamping, so these relations are
    // only restored by a read.
    m_FontSize = std::clamp(m_FontSize, 0, kFontDataMaxSize);
    m_MinSize = std::clamp(m_MinSize, 0, m_FontSize);
    m_MaxSize = std::clamp(m_MaxSize, m_FontSize, kFontDataMaxSize);
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::FormerlySerializedAsAttribute;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "FontData", FontData, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSerializable);
    // The interface brings in the two callbacks registered at the end of this block;
    // OnAfterDeserialize is the one that does work.
    kx.Implements<QuarnEngine::ISerializationCallbackReceiver>();
    kx.Field("m_Font", &Self::m_Font, kKavexFieldPrivate);
    // An attribute belongs to the field declared just before it, so these lines must stay paired.
    // The former name lets data stored under the old field name still be read.
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFontDataFormerFont>);
    kx.Field("m_FontSize", &Self::m_FontSize, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFontDataFormerFontSize>);
    kx.Field("m_FontStyle", &Self::m_FontStyle, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFontDataFormerFontStyle>);
    kx.Field("m_BestFit", &Self::m_BestFit, kKavexFieldPrivate);
    // Only SerializeField here: this field has no former name to accept.
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MinSize", &Self::m_MinSize, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_MaxSize", &Self::m_MaxSize, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Alignment", &Self::m_Alignment, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFontDataFormerAlignment>);
    kx.Field("m_AlignByGeometry", &Self::m_AlignByGeometry, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_RichText", &Self::m_RichText, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>().FieldAttribute<FormerlySerializedAsAttribute>(&UIFormerName<kFontDataFormerRichText>);
    kx.Field("m_HorizontalOverflow", &Self::m_HorizontalOverflow, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_VerticalOverflow", &Self::m_VerticalOverflow, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_LineSpacing", &Self::m_LineSpacing, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.StaticMethod<&Self::get_defaultFontData>("get_defaultFontData");
    KX_METHOD(get_font)
    KX_METHOD(set_font)
    KX_METHOD(get_fontSize)
    KX_METHOD(set_fontSize)
    KX_METHOD(get_fontStyle)
    KX_METHOD(set_fontStyle)
    KX_METHOD(get_bestFit)
    KX_METHOD(set_bestFit)
    KX_METHOD(get_minSize)
    KX_METHOD(set_minSize)
    KX_METHOD(get_maxSize)
    KX_METHOD(set_maxSize)
    KX_METHOD(get_alignment)
    KX_METHOD(set_alignment)
    KX_METHOD(get_alignByGeometry)
    KX_METHOD(set_alignByGeometry)
    KX_METHOD(get_richText)
    KX_METHOD(set_richText)
    KX_METHOD(get_horizontalOverflow)
    KX_METHOD(set_horizontalOverflow)
    KX_METHOD(get_verticalOverflow)
    KX_METHOD(set_verticalOverflow)
    KX_METHOD(get_lineSpacing)
    KX_METHOD(set_lineSpacing)
    kx.Method<&Self::OnBeforeSerialize>("OnBeforeSerialize", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnAfterDeserialize>("OnAfterDeserialize", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

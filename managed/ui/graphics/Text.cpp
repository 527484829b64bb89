// QuarnEngine.UI.Text: the string a text shows.
#include <cstring>
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
bool TextEmpty(const KavexString* text)
{
    return !text || text->m_Length == 0;
}

bool TextEqual(const KavexString* a, const KavexString* b)
{
    if (TextEmpty(a) || TextEmpty(b))
        return TextEmpty(a) == TextEmpty(b);
    return a->m_Length == b->m_Length && memcmp(a->m_Chars, b->m_Chars, sizeof(char16_t) * size_t(a->m_Length)) == 0;
}
} // namespace

void Text::ctor()
{
    MaskableGraphic::ctor();
    KavexGCWriteBarrier(&m_Text, KavexStringNew(""));
}

void Text::set_text(KavexString* value)
{
    if (TextEqual(m_Text, value))
        return;
    // Emptied, the text keeps its size until the next layout pass.
    if (TextEmpty(value))
    {
        KavexGCWriteBarrier(&m_Text, KavexStringNew(""));
        SetVerticesDirty();
        return;
    }
    KavexGCWriteBarrier(&m_Text, value);
    SetVerticesDirty();
    SetLayoutDirty();
}

void Text::OnPopulateMesh(VertexHelper* vh)
{
    vh->Clear();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Text", Text, MaskableGraphic)
    kx.Flags(kKavexClassPublic);
    kx.Field("m_Text", &Self::m_Text, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    kx.Method<&Self::get_text>("get_text", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::set_text>("set_text", kKavexMethodPublic | kKavexMethodVirtual);
    kx.Method<&Self::OnPopulateMesh>("OnPopulateMesh", kKavexMethodPublic | kKavexMethodVirtual);
KX_END()

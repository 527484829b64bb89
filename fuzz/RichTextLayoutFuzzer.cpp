// Lays out arbitrary UTF-16 text with rich text on, over a fixed font built
// here: the tag parser and the layout must stay inside their arrays whatever
// the tags, values and widths.
//
// Bytes 0-1: the wrap width in pixels (0 none), byte 2: bit 0 generate out of
// bounds, bit 1 align by geometry, bits 2-3 the alignment; the text follows,
// two bytes per code unit.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextLayout.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "fuzz/Support/FuzzObjectModel.h"

namespace
{
TextRendering::Font* MakeFuzzFont()
{
    using namespace TextRendering;
    Font* font = NewRegisteredObject<Font>();
    font->Reset();
    font->SetFontSize(10);
    font->SetLineSpacing(12.0f);
    FontImpl& impl = font->GetImpl();
    impl.m_Ascent = 8.0f;
    impl.m_Descent = -2.0f;
    for (uint32_t c = 32; c < 127; ++c)
    {
        CharacterInfo info;
        info.index = c;
        info.uv = Rectf(0.0f, 0.0f, 0.1f, -0.1f);
        info.vert = Rectf(0.0f, 8.0f, 8.0f, -10.0f);
        info.advance = c == 32 ? 5.0f : 10.0f;
        info.flipped = c % 7 == 0;
        impl.m_CharacterRects.push_back(info);
    }
    impl.m_KerningValues.push_back(KerningPair{'A', 'V', -2.0f});
    impl.RebuildLookupSet();
    return font;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool sStarted = StartFuzzObjectModel();
    static TextRendering::Font* sFont = sStarted ? MakeFuzzFont() : nullptr;
    if (!sFont || size < 3)
        return 0;
    using namespace TextRendering;
    dynamic_array<uint16_t> text(kMemTempAlloc);
    text.resize_uninitialized((size - 3) / 2);
    if (!text.empty())
        memcpy(text.data(), data + 3, text.size() * sizeof(uint16_t));
    TextLayoutSettings settings;
    settings.font = &sFont->GetImpl();
    settings.richText = true;
    settings.extentsWidth = float(uint32_t(data[0]) | uint32_t(data[1]) << 8);
    settings.extentsHeight = settings.extentsWidth > 0.0f ? settings.extentsWidth : 3.4028235e38f;
    settings.generateOutOfBounds = (data[2] & 1) != 0;
    settings.alignByGeometry = (data[2] & 2) != 0;
    settings.alignment = (data[2] >> 2) & 3;
    dynamic_array<TextVertex> vertices(kMemTempAlloc);
    TextLayout layout(text.data(), int32_t(text.size()), settings, vertices, kMemTempAlloc);
    layout.Prepare();
    layout.Run();
    layout.GetRect();
    layout.GetLinkRects();
    layout.RegroupByMaterial();
    return 0;
}

#pragma once
// Fonts for the text rendering tests: a fixed monospace font built in code
// (advance 10, space 5, ascent 8, descent -2, line spacing 12 at size 10) and
// a dynamic font embedding the system's DejaVu Sans.
#include <cstdio>
#include <string>
#include <vector>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Graphics/Texture2D.h"

inline constexpr const char* kDejaVuSansPath = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

inline std::vector<char> ReadTestFontFile(const char* path)
{
    std::vector<char> bytes;
    if (FILE* file = fopen(path, "rb"))
    {
        char buffer[65536];
        for (size_t n; (n = fread(buffer, 1, sizeof(buffer), file)) > 0;)
            bytes.insert(bytes.end(), buffer, buffer + n);
        fclose(file);
    }
    return bytes;
}

// Glyphs for 33..126 with advance 10 and an 8 × 10 quad; the space advances 5.
inline TextRendering::Font* MakeFixedTestFont()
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
        info.uv = Rectf(0.0f, 0.0f, 0.1f, 0.1f);
        info.vert = c == 32 ? Rectf(0.0f, 0.0f, 0.0f, 0.0f) : Rectf(0.0f, 8.0f, 8.0f, -10.0f);
        info.advance = c == 32 ? 5.0f : 10.0f;
        impl.m_CharacterRects.push_back(info);
    }
    impl.RebuildLookupSet();
    return font;
}

// DejaVu Sans at size 16 as a dynamic font with its own glyph texture.
inline TextRendering::Font* MakeDynamicTestFont(int32_t size = 16)
{
    using namespace TextRendering;
    Font* font = NewRegisteredObject<Font>();
    font->Reset();
    font->SetName("TestSans");
    font->SetFontSize(size);
    FontImpl& impl = font->GetImpl();
    impl.m_ConvertCase = kDynamicFontConvertCase;
    const std::vector<char> data = ReadTestFontFile(kDejaVuSansPath);
    for (char byte : data)
        impl.m_FontData.push_back(byte);
    Texture2D* texture = NewRegisteredObject<Texture2D>();
    font->SetTexture(PPtr<Texture>(texture));
    font->AwakeFromLoad(1);
    return font;
}

#pragma once
// The classes of characters that the text editor's word and run moves
// stop at.
#include <cstdint>

namespace QuarnEngine
{
enum TextEditorCharClass : int32_t
{
    kTextEditorLetterLike = 0, // letters, decimal digits and the apostrophe
    kTextEditorSymbol = 1,
    kTextEditorWhitespace = 3,
};

bool IsTextEditorWhitespace(char16_t c);
TextEditorCharClass ClassifyTextEditorChar(char16_t c);
} // namespace QuarnEngine

#pragma once
// The native bodies of QuarnEngine.TextGenerator, QuarnEngine.Font and
// QuarnEngine.GUIText. The generator behind a script object is its m_Ptr;
// the list fillers copy its records into the caller's List`1.
#include <cstdint>
#include "Runtime/Core/ScriptingTypes.h"

struct ColorRGBAf;
struct Rectf;

namespace TextRendering
{
class TextGenerator;
}

namespace TextRenderingBindings
{
// The list fillers behind the three calls: the generator's records into the
// caller's List`1, a new backing array when it is shorter. A null list raises
// System.ArgumentException and copies nothing.
void FillVertexList(const TextRendering::TextGenerator& generator, ScriptingObjectPtr list);
void FillCharacterList(const TextRendering::TextGenerator& generator, ScriptingObjectPtr list);
void FillLineList(const TextRendering::TextGenerator& generator, ScriptingObjectPtr list);

void* TextGenerator_Internal_Create();
void TextGenerator_Internal_Destroy(void* generator);
bool TextGenerator_Populate_Internal_Injected(ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font,
                                              const ColorRGBAf& color, int32_t fontSize, float scaleFactor, float lineSpacing,
                                              int32_t style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize,
                                              int32_t resizeTextMaxSize, int32_t verticalOverflow, int32_t horizontalOverflow,
                                              bool updateBounds, int32_t anchor, float extentsX, float extentsY, float pivotX, float pivotY,
                                              bool generateOutOfBounds, bool alignByGeometry, uint32_t& error);
int32_t TextGenerator_get_characterCount(ScriptingObjectPtr self);
int32_t TextGenerator_get_lineCount(ScriptingObjectPtr self);
void TextGenerator_get_rectExtents_Injected(ScriptingObjectPtr self, Rectf& extents);
void TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr vertices);
void TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr characters);
void TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr lines);

void Font_Internal_CreateFont(ScriptingObjectPtr self, ScriptingStringPtr name);
ScriptingObjectPtr Font_get_material(ScriptingObjectPtr self);
bool Font_get_dynamic(ScriptingObjectPtr self);
int32_t Font_get_fontSize(ScriptingObjectPtr self);
bool Font_HasCharacter(ScriptingObjectPtr self, int32_t character);

void GUIText_set_text(ScriptingObjectPtr self, ScriptingStringPtr text);
} // namespace TextRenderingBindings

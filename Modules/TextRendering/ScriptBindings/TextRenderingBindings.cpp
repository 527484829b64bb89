/*
 * Connects script calls on text generators, fonts and GUI text to their native objects. Each call
 * resolves the native object from the script object and forwards to it, turning strings, colours
 * and vectors into native form on the way in. Generated records go back as raw memory copied into
 * a managed list, so native and managed layouts have to agree. A generator's native memory lives
 * from the create call to the destroy call.
 */
#include "Modules/TextRendering/ScriptBindings/TextRenderingBindings.h"
#include <new>
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/GUIText.h"
#include "Modules/TextRendering/Public/TextGenerator.h"
#include "Platform/Kavex/KavexApi.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/ColorConversion.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Scripting/ScriptingObjectOfType.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"

namespace
{
using TextRendering::Font;
using TextRendering::TextGenerator;

const char kTextBindingsSourceFile[] = "Modules/TextRendering/ScriptBindings/TextRenderingBindings.cpp";
const char kTextRenderingImage[] = "QuarnEngine.TextRenderingModule.dll";

// Returns a reference into native memory that the script object does not hand over; it must not be
// kept beyond the destroy call.
TextGenerator& GeneratorOf(ScriptingObjectPtr self)
{
    return Scripting::GetNativePtrSelf<TextGenerator>(self);
}

// Looks the class up by name in the module's managed image, so the names passed by the fillers
// must match the managed types exactly.
ScriptingClassPtr TextRecordClass(const char* name)
{
    return Scripting::GetClassFromName(KavexFindImage(kTextRenderingImage), "QuarnEngine", name);
}

// Copies the records into the list's backing array (a new one when shorter),
// then sets its count and bumps its version.
template <class Record>
void FillRecordList(ScriptingObjectPtr list, const char* className, const dynamic_array<Record>& records, const char* nullMessage)
{
    // Nothing below checks the list again, so this relies on the raise leaving the function.
    if (!list)
        Scripting::RaiseManagedException(Scripting::CreateArgumentException("%s", nullMessage));
    ScriptingExceptionPtr exception = nullptr;
    // Makes room for the records before anything is copied. Record must have the size and field
    // order of the managed struct, since whole elements are copied as bytes; changing one side
    // alone would scramble the list.
    ScriptingArrayPtr items =
        Scripting::BeginFillManagedValueList(list, TextRecordClass(className), sizeof(Record), records.size(), &exception);
    // No array means that the step above failed, and the exception it reported is passed on to the
    // script.
    if (!items)
        Scripting::RaiseManagedException(exception);
    if (!records.empty())
        memcpy(Scripting::GetScriptingArrayStart<Record>(items), records.data(), sizeof(Record) * records.size());
    // Comes after the copy, so the count covers only elements already written. It runs for an
    // empty result too, which sets the count to 0 and keeps stale entries from showing.
    Scripting::EndFillManagedList(list, records.size());
}

Font& FontOf(ScriptingObjectPtr self)
{
    return ScriptingObjectOfType<Font>(self).GetReference();
}
} // namespace

// The caller owns the result and has to give it back through TextGenerator_Internal_Destroy.
// Allocation and release must name the same memory label.
void* TextRenderingBindings::TextGenerator_Internal_Create()
{
    void* memory = AllocateMemory(sizeof(TextGenerator), alignof(TextGenerator), kMemDynamicArray, 0, kTextBindingsSourceFile, __LINE__);
    return new (memory) TextGenerator();
}

// Accepts null as nothing to do. The destructor runs before the memory is freed, because placement
// new leaves both steps to this function.
void TextRenderingBindings::TextGenerator_Internal_Destroy(void* generator)
{
    if (!generator)
        return;
    static_cast<TextGenerator*>(generator)->~TextGenerator();
    FreeMemory(generator, kMemDynamicArray);
}

// Packs the flat argument list into one settings struct and returns what Populate returns; error
// is passed through by reference for Populate to fill. Extents and pivot arrive as separate floats
// and are joined into vectors here. A new setting has to be added to the declaration, to this copy
// and to the script side in the same position.
bool TextRenderingBindings::TextGenerator_Populate_Internal_Injected(
    ScriptingObjectPtr self, ScriptingStringPtr text, ScriptingObjectPtr font, const ColorRGBAf& color, int32_t fontSize,
    float scaleFactor, float lineSpacing, int32_t style, bool richText, bool resizeTextForBestFit, int32_t resizeTextMinSize,
    int32_t resizeTextMaxSize, int32_t verticalOverflow, int32_t horizontalOverflow, bool updateBounds, int32_t anchor, float extentsX,
    float extentsY, float pivotX, float pivotY, bool generateOutOfBounds, bool alignByGeometry, uint32_t& error)
{
    TextGenerator& generator = GeneratorOf(self);
    TextRendering::TextGenerationSettings settings;
    // Scripts pass float channels, while the generator works with the packed colour type.
    settings.color = ConvertColorRGBAfToColorRGBA(color);
    settings.fontSize = fontSize;
    settings.scaleFactor = scaleFactor;
    settings.lineSpacing = lineSpacing;
    settings.fontStyle = style;
    settings.richText = richText;
    settings.resizeTextForBestFit = resizeTextForBestFit;
    settings.resizeTextMinSize = resizeTextMinSize;
    settings.resizeTextMaxSize = resizeTextMaxSize;
    settings.verticalOverflow = verticalOverflow;
    settings.horizontalOverflow = horizontalOverflow;
    settings.updateBounds = updateBounds;
    settings.textAnchor = anchor;
    settings.generationExtents = Vector2f(extentsX, extentsY);
    settings.pivot = Vector2f(pivotX, pivotY);
    settings.generateOutOfBounds = generateOutOfBounds;
    settings.alignByGeometry = alignByGeometry;
    // A script may pass no font; the null goes on to Populate, which decides what that means.
    Font* native = font ? ScriptingObjectOfType<Font>(font).GetPtr() : nullptr;
    // The converted text is held in a local because Populate receives only a pointer into it,
    // which has to stay valid during the call. A null string becomes an empty one.
    const core::string utf8 = text ? Scripting::ScriptingStringToCoreString(text) : core::string();
    return generator.Populate(utf8.c_str(), native, settings, error);
}

int32_t TextRenderingBindings::TextGenerator_get_characterCount(ScriptingObjectPtr self)
{
    return GeneratorOf(self).GetCharacterCount();
}

int32_t TextRenderingBindings::TextGenerator_get_lineCount(ScriptingObjectPtr self)
{
    return GeneratorOf(self).GetLineCount();
}

// The rectangle goes back through a reference parameter rather than as a return value.
void TextRenderingBindings::TextGenerator_get_rectExtents_Injected(ScriptingObjectPtr self, Rectf& extents)
{
    extents = GeneratorOf(self).GetRectExtents();
}

// The three fillers differ only in class name, record source and message. They take the generator
// directly, so native code can use them without a script object for it.
void TextRenderingBindings::FillVertexList(const TextGenerator& generator, ScriptingObjectPtr list)
{
    FillRecordList(list, "UIVertex", generator.GetVertices(), "The vertices list cannot be null");
}

void TextRenderingBindings::FillCharacterList(const TextGenerator& generator, ScriptingObjectPtr list)
{
    FillRecordList(list, "UICharInfo", generator.GetCharacters(), "The characters list cannot be null");
}

void TextRenderingBindings::FillLineList(const TextGenerator& generator, ScriptingObjectPtr list)
{
    FillRecordList(list, "UILineInfo", generator.GetLines(), "The lines list cannot be null");
}

void TextRenderingBindings::TextGenerator_GetVerticesInternal(ScriptingObjectPtr self, ScriptingObjectPtr vertices)
{
    FillVertexList(GeneratorOf(self), vertices);
}

void TextRenderingBindings::TextGenerator_GetCharactersInternal(ScriptingObjectPtr self, ScriptingObjectPtr characters)
{
    FillCharacterList(GeneratorOf(self), characters);
}

void TextRenderingBindings::TextGenerator_GetLinesInternal(ScriptingObjectPtr self, ScriptingObjectPtr lines)
{
    FillLineList(GeneratorOf(self), lines);
}

// Creates the native font for a script object that already exists and ties the two together. A
// null name is treated as an empty one. When no font is made, the script object stays unconnected.
void TextRenderingBindings::Font_Internal_CreateFont(ScriptingObjectPtr self, ScriptingStringPtr name)
{
    const core::string utf8 = name ? Scripting::ScriptingStringToCoreString(name) : core::string();
    if (Font* font = TextRendering::CreateFont(utf8.c_str()))
        Scripting::ConnectScriptingWrapperToObject(self, font);
}

// The font holds a reference to its material that has to be resolved to an object before a script
// wrapper can be had for it.
ScriptingObjectPtr TextRenderingBindings::Font_get_material(ScriptingObjectPtr self)
{
    return Scripting::ScriptingWrapperFor(FontOf(self).GetMaterial().Resolve());
}

bool TextRenderingBindings::Font_get_dynamic(ScriptingObjectPtr self)
{
    return FontOf(self).IsDynamic();
}

int32_t TextRenderingBindings::Font_get_fontSize(ScriptingObjectPtr self)
{
    return FontOf(self).GetFontSize();
}

// The character is reinterpreted as unsigned, so a negative value turns into a very large code: -1
// becomes 4294967295.
bool TextRenderingBindings::Font_HasCharacter(ScriptingObjectPtr self, int32_t character)
{
    return FontOf(self).GetImpl().HasCharacter(uint32_t(character));
}

// A null string sets the text to empty instead of being converted.
void TextRenderingBindings::GUIText_set_text(ScriptingObjectPtr self, ScriptingStringPtr text)
{
    TextRenderingPrivate::GUIText& guiText = ScriptingObjectOfType<TextRenderingPrivate::GUIText>(self).GetReference();
    guiText.SetText(text ? Scripting::ScriptingStringToCoreString(text) : core::string());
}

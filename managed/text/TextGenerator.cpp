// QuarnEngine.TextGenerator and QuarnEngine.TextGenerationSettings.
#include "managed/text/TextGenerator.h"
#include <cstring>
#include <string>
#include "managed/CoreModule/CoreMathf.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
template <class Signature>
using GeneratorCall = KavexInternalCallSite<Signature>;

// Compares with a tolerance, so rounding noise in a channel does not count as a new colour and
// force the text to be generated again.
bool TextColorsMatch(Color a, Color b)
{
    return Mathf::Approximately(a.r, b.r) && Mathf::Approximately(a.g, b.g) && Mathf::Approximately(a.b, b.b) &&
           Mathf::Approximately(a.a, b.a);
}

bool TextVectorsMatch(Vector2 a, Vector2 b)
{
    return Mathf::Approximately(a.x, b.x) && Mathf::Approximately(a.y, b.y);
}

// A managed font object can exist while its native pointer is null; such a font counts as absent,
// just like a null reference.
bool TextFontPresent(const Font* font)
{
    return font && font->m_CachedPtr;
}

bool TextFontsMatch(const Font* a, const Font* b)
{
    // Two absent fonts match even when one is null and the other is an object without a native
    // font. One absent and one present never match.
    if (!TextFontPresent(a) || !TextFontPresent(b))
        return !TextFontPresent(a) && !TextFontPresent(b);
    return a == b;
}

bool TextStringsMatch(const KavexString* a, const KavexString* b)
{
    // Covers the same object and also two nulls. After this a single null means a mismatch, so
    // null and the empty string are different texts.
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    // The lengths must agree before memcmp runs, or it could read past the shorter string. The
    // size is in bytes: 3 characters compare 6 bytes. The match is exact, with no case or culture
    // rules.
    const int32_t length = KavexStringGetLength(a);
    return length == KavexStringGetLength(b) &&
           memcmp(KavexStringGetChars(a), KavexStringGetChars(b), sizeof(char16_t) * size_t(length)) == 0;
}

// The message with the font's name appended.
KavexString* TextMessageNaming(const char* message, Font* font)
{
    // Looked up once and kept. The name is read through the managed getter, and an exception it
    // raises goes on to the caller.
    static KavexMethod* const getName = CoreFindDeclaredMethod(gKavexClassSlot<Object>, "get_name", 0);
    auto* name = static_cast<KavexString*>(CoreInvokeOrRaise(getName, font, nullptr));
    // Widens each char to one UTF-16 unit, which is right only for ASCII, so messages must stay
    // ASCII.
    std::u16string text(message, message + strlen(message));
    if (name)
        text.append(KavexStringGetChars(name), size_t(KavexStringGetLength(name)));
    return KavexStringNewUTF16(text.data(), int32_t(text.size()));
}

// Builds the list without running its managed constructor: the object is allocated and given a
// backing array of the wanted capacity. Capacity is only room reserved in advance, not a count of
// items.
template <class T>
System::Collections::Generic::List<T>* NewTextRecordList(int32_t capacity)
{
    using System::Collections::Generic::ElementClassOf;
    using System::Collections::Generic::List;
    auto* list = static_cast<List<T>*>(KavexObjectNew(gKavexClassSlot<List<T>>));
    // The clamp must come before the cast to unsigned: a capacity of -4 becomes 0, where the cast
    // alone would ask for an enormous array.
    auto* items = static_cast<KavexArrayOf<T>*>(KavexArrayNew(ElementClassOf<T>(), uintptr_t(capacity > 0 ? capacity : 0)));
    if (!items)
        CorlibRaise("InvalidOperationException", "Out of memory making a list");
    // A reference stored into a managed object goes through the barrier so that the collector
    // learns of it.
    KavexGCWriteBarrier(&list->m_Items, items);
    return list;
}
} // namespace

// Decides whether PopulateWithCache may reuse the last result. Floating-point values are compared
// with a tolerance, numbers and flags exactly, and fonts by TextFontsMatch, so two settings
// without a usable font can still be equal.
bool TextGenerationSettings::Equals(TextGenerationSettings other) const
{
    return TextColorsMatch(color, other.color) && fontSize == other.fontSize && Mathf::Approximately(scaleFactor, other.scaleFactor) &&
           bestFitMinSize == other.bestFitMinSize && bestFitMaxSize == other.bestFitMaxSize &&
           Mathf::Approximately(lineSpacing, other.lineSpacing) && fontStyle == other.fontStyle && richText == other.richText &&
           anchor == other.anchor && alignByGeometry == other.alignByGeometry && bestFit == other.bestFit &&
           updateBounds == other.updateBounds && horizontalOverflow == other.horizontalOverflow &&
           verticalOverflow == other.verticalOverflow && TextVectorsMatch(extents, other.extents) &&
           TextVectorsMatch(pivot, other.pivot) && TextFontsMatch(font, other.font);
}

void TextGenerator::ctor()
{
    ctorWithCapacity(50);
}

// Creates the native generator and the three lists that the getters later fill. The native pointer
// is stored first, so that Dispose can release it even if making a list raises.
void TextGenerator::ctorWithCapacity(int32_t initialSize)
{
    static const GeneratorCall<void*()> create(&gKavexClassSlot<TextGenerator>, "Internal_Create", 0);
    m_Ptr = create();
    // Reserves four vertices for each character and one character extra: an initialSize of 50
    // gives (50 + 1) * 4 = 204 vertices, 51 characters and 20 lines.
    KavexGCWriteBarrier(&m_Verts, NewTextRecordList<UIVertex>((initialSize + 1) * 4));
    KavexGCWriteBarrier(&m_Characters, NewTextRecordList<UICharInfo>(initialSize + 1));
    KavexGCWriteBarrier(&m_Lines, NewTextRecordList<UILineInfo>(20));
}

void TextGenerator::Dispose()
{
    static const GeneratorCall<void(void*)> destroy(&gKavexClassSlot<TextGenerator>, "Internal_Destroy", 1);
    // Makes a second call harmless, and also the finalizer's call after an explicit Dispose.
    if (!m_Ptr)
        return;
    void* native = m_Ptr;
    // Cleared before the native destroy, so this object no longer holds the pointer while it is
    // being freed.
    m_Ptr = nullptr;
    destroy(native);
}

void TextGenerator::Finalize()
{
    // Releases the native generator when nobody called Dispose.
    Dispose();
}

// The shared way in for populating and measuring. Generate records the text and settings but only
// returns its error; the error is stored here, so a call straight to Generate would leave
// m_LastError out of step with them.
uint32_t TextGenerator::PopulateWithCache(KavexString* str, const TextGenerationSettings& settings)
{
    // m_HasGenerated comes first because the remembered text and settings mean nothing before the
    // first generation. A failure is reused as well: the same input returns the same error without
    // another attempt.
    if (m_HasGenerated && TextStringsMatch(str, m_LastString) && settings.Equals(m_LastSettings))
        return m_LastError;
    m_LastError = Generate(str, settings);
    return m_LastError;
}

uint32_t TextGenerator::Generate(KavexString* str, const TextGenerationSettings& settings)
{
    // The text is remembered before the font is looked at, so a result of "no font" is cached too.
    // Only the reference is kept, which is enough because managed strings do not change.
    KavexGCWriteBarrier(&m_LastString, str);
    m_HasGenerated = true;
    // Marks the three lists as out of date without emptying them; each is refilled when its getter
    // is next called.
    m_CachedVerts = m_CachedCharacters = m_CachedLines = false;
    // Keeps the settings as the caller gave them, not the corrected copy below. With a fixed font
    // and fontSize 14, the native call gets 0 but 14 is remembered, so the same request hits the
    // cache next time.
    m_LastSettings = settings;

    TextGenerationSettings valid = settings;
    Font* font = TextFontPresent(settings.font) ? settings.font : nullptr;
    // The order matters: get_dynamic is called only on a font that is present. Both an absent and
    // a fixed font lose the overrides below.
    if (!font || !font->get_dynamic())
    {
        if (valid.fontSize != 0 || valid.fontStyle != 0)
        {
            // Only a present font can be named in the warning; the values are reset either way. A
            // cached answer skips this code, so the warning comes once per generation and not once
            // per call.
            if (font)
                DebugLogWarning(TextMessageNaming("Font size and style overrides are only supported for dynamic fonts: ", font), font);
            valid.fontSize = 0;
            valid.fontStyle = 0;
        }
        if (valid.bestFit)
        {
            if (font)
                DebugLogWarning(TextMessageNaming("Best fit is only supported for dynamic fonts: ", font), font);
            valid.bestFit = false;
        }
    }
    uint32_t error = 0;
    // Leaves before the native call, which is therefore never given an absent font.
    if (!font)
        return kTextGenerationNoFont;
    // The 22 counts the parameters after the generator itself. The colour is passed by reference,
    // while extents and pivot are split into four floats.
    static const GeneratorCall<bool(TextGenerator*, KavexString*, Font*, Color&, int32_t, float, float, int32_t, bool, bool, int32_t,
                                    int32_t, int32_t, int32_t, bool, int32_t, float, float, float, float, bool, bool, uint32_t&)>
        populate(&gKavexClassSlot<TextGenerator>, "Populate_Internal_Injected", 22);
    // Vertical overflow is passed before horizontal, and scaleFactor before lineSpacing. Each pair
    // shares a type, so swapping them would compile without complaint. The returned bool is not
    // used; the outcome is what the call writes to error.
    populate(this, str, font, valid.color, valid.fontSize, valid.scaleFactor, valid.lineSpacing, valid.fontStyle, valid.richText,
             valid.bestFit, valid.bestFitMinSize, valid.bestFitMaxSize, valid.verticalOverflow, valid.horizontalOverflow,
             valid.updateBounds, valid.anchor, valid.extents.x, valid.extents.y, valid.pivot.x, valid.pivot.y,
             valid.generateOutOfBounds, valid.alignByGeometry, error);
    return error;
}

bool TextGenerator::Populate(KavexString* str, TextGenerationSettings settings)
{
    return PopulateWithCache(str, settings) == 0;
}

bool TextGenerator::PopulateWithErrors(KavexString* str, TextGenerationSettings settings, Object* context)
{
    const uint32_t error = PopulateWithCache(str, settings);
    // Each bit is tested by itself, so one call can log both messages. The error may come from the
    // cache, in which case the messages are logged again even though no text was generated.
    if (error & kTextGenerationSizeOnFixedFont)
        DebugLogError(TextMessageNaming("Font size is only supported for dynamic fonts: ", settings.font), context);
    if (error & kTextGenerationStyleOnFixedFont)
        DebugLogError(TextMessageNaming("Font style is only supported for dynamic fonts: ", settings.font), context);
    return error == 0;
}

// Measures by generating the text with changed settings. They are a copy, so the caller's stay as
// they were, but they become the remembered settings: a later Populate with the original ones
// generates again if they differ.
float TextGenerator::GetPreferredWidth(KavexString* str, TextGenerationSettings settings)
{
    settings.horizontalOverflow = 1;
    settings.verticalOverflow = 1;
    // Forced on because the answer is read from the generated extents.
    settings.updateBounds = true;
    PopulateWithCache(str, settings);
    return get_rectExtents().m_Width;
}

float TextGenerator::GetPreferredHeight(KavexString* str, TextGenerationSettings settings)
{
    // Unlike the width, this leaves horizontalOverflow as the caller set it, so the height is
    // measured under the caller's own horizontal rule.
    settings.verticalOverflow = 1;
    settings.updateBounds = true;
    PopulateWithCache(str, settings);
    return get_rectExtents().m_Height;
}

// Fetches the vertices on the first request after a generation. The same list object is returned
// each time and refilled later, so a caller that needs to keep the contents must copy them.
TextGenerator::List<UIVertex>* TextGenerator::get_verts()
{
    if (!m_CachedVerts)
    {
        GetVertices(m_Verts);
        // Set only after the fetch, so if that raises, the next call tries again.
        m_CachedVerts = true;
    }
    return m_Verts;
}

TextGenerator::List<UICharInfo>* TextGenerator::get_characters()
{
    // Has a flag of its own, so asking for characters does not fetch vertices or lines.
    if (!m_CachedCharacters)
    {
        GetCharacters(m_Characters);
        m_CachedCharacters = true;
    }
    return m_Characters;
}

TextGenerator::List<UILineInfo>* TextGenerator::get_lines()
{
    if (!m_CachedLines)
    {
        GetLines(m_Lines);
        m_CachedLines = true;
    }
    return m_Lines;
}

// Fills a list the caller supplies. It asks the native side on every call and neither reads nor
// sets the cache flags. GetCharacters and GetLines work the same way.
void TextGenerator::GetVertices(List<UIVertex>* vertices)
{
    static const GeneratorCall<void(TextGenerator*, List<UIVertex>*)> site(&gKavexClassSlot<TextGenerator>, "GetVerticesInternal", 1);
    site(this, vertices);
}

void TextGenerator::GetCharacters(List<UICharInfo>* characters)
{
    static const GeneratorCall<void(TextGenerator*, List<UICharInfo>*)> site(&gKavexClassSlot<TextGenerator>, "GetCharactersInternal", 1);
    site(this, characters);
}

void TextGenerator::GetLines(List<UILineInfo>* lines)
{
    static const GeneratorCall<void(TextGenerator*, List<UILineInfo>*)> site(&gKavexClassSlot<TextGenerator>, "GetLinesInternal", 1);
    site(this, lines);
}

// Asked of the native generator each time; no managed copy is kept.
int32_t TextGenerator::get_characterCount()
{
    static const GeneratorCall<int32_t(TextGenerator*)> site(&gKavexClassSlot<TextGenerator>, "get_characterCount", 0);
    return site(this);
}

int32_t TextGenerator::get_lineCount()
{
    static const GeneratorCall<int32_t(TextGenerator*)> site(&gKavexClassSlot<TextGenerator>, "get_lineCount", 0);
    return site(this);
}

Rect TextGenerator::get_rectExtents()
{
    static const GeneratorCall<void(TextGenerator*, Rect&)> site(&gKavexClassSlot<TextGenerator>, "get_rectExtents_Injected", 1);
    // The native call writes the rectangle through a reference instead of returning it; starting
    // from zeros gives it a defined value beforehand.
    Rect extents(0.0f, 0.0f, 0.0f, 0.0f);
    site(this, extents);
    return extents;
}
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kTextRenderingModuleImage, "QuarnEngine", "TextGenerationSettings", TextGenerationSettings, System::ValueType)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("font", &Self::font);
    kx.Field("color", &Self::color);
    kx.Field("fontSize", &Self::fontSize);
    kx.Field("lineSpacing", &Self::lineSpacing);
    kx.Field("richText", &Self::richText);
    kx.Field("scaleFactor", &Self::scaleFactor);
    kx.Field("fontStyle", &Self::fontStyle);
    kx.Field("anchor", &Self::anchor);
    kx.Field("alignByGeometry", &Self::alignByGeometry);
    kx.Field("bestFit", &Self::bestFit);
    kx.Field("bestFitMinSize", &Self::bestFitMinSize);
    kx.Field("bestFitMaxSize", &Self::bestFitMaxSize);
    kx.Field("updateBounds", &Self::updateBounds);
    kx.Field("verticalOverflow", &Self::verticalOverflow);
    kx.Field("horizontalOverflow", &Self::horizontalOverflow);
    kx.Field("extents", &Self::extents);
    kx.Field("pivot", &Self::pivot);
    kx.Field("generateOutOfBounds", &Self::generateOutOfBounds);
    kx.Method<&Self::Equals>("Equals");
KX_END()

KX_CLASS(kTextRenderingModuleImage, "QuarnEngine", "TextGenerator", TextGenerator, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.Field("m_Ptr", &Self::m_Ptr, kKavexFieldPrivate);
    kx.Field("m_LastString", &Self::m_LastString, kKavexFieldPrivate);
    kx.Field("m_LastSettings", &Self::m_LastSettings, kKavexFieldPrivate);
    kx.Field("m_HasGenerated", &Self::m_HasGenerated, kKavexFieldPrivate);
    kx.Field("m_LastError", &Self::m_LastError, kKavexFieldPrivate);
    kx.Field("m_Verts", &Self::m_Verts, kKavexFieldPrivate);
    kx.Field("m_Characters", &Self::m_Characters, kKavexFieldPrivate);
    kx.Field("m_Lines", &Self::m_Lines, kKavexFieldPrivate);
    kx.Field("m_CachedVerts", &Self::m_CachedVerts, kKavexFieldPrivate);
    kx.Field("m_CachedCharacters", &Self::m_CachedCharacters, kKavexFieldPrivate);
    kx.Field("m_CachedLines", &Self::m_CachedLines, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor", kKavexMethodPublic);
    // Both constructors share the name .ctor and are told apart by their parameters: none, or the
    // initial size.
    kx.Method<&Self::ctorWithCapacity>(".ctor", kKavexMethodPublic);
    kx.Method<&Self::Dispose>("Dispose", kKavexMethodPublic | kKavexMethodVirtual);
    // Registered as virtual under this name so that it overrides Object.Finalize, which the
    // collector runs.
    kx.Method<&Self::Finalize>("Finalize", kKavexMethodVirtual);
    // Creation and destruction are static because they deal in the bare native pointer, not in a
    // generator object.
    kx.StaticInternalCall<void*()>("Internal_Create", kKavexMethodStatic);
    kx.StaticInternalCall<void(void*)>("Internal_Destroy", kKavexMethodStatic);
    // Must agree with the signature of the call site in Generate, less its leading TextGenerator*.
    // A change to one has to be made in the other.
    kx.InternalCall<bool(KavexString*, Font*, Color&, int32_t, float, float, int32_t, bool, bool, int32_t, int32_t, int32_t, int32_t, bool,
                         int32_t, float, float, float, float, bool, bool, uint32_t&)>("Populate_Internal_Injected");
    kx.InternalCall<void(System::Collections::Generic::List<UIVertex>*)>("GetVerticesInternal");
    kx.InternalCall<void(System::Collections::Generic::List<UICharInfo>*)>("GetCharactersInternal");
    kx.InternalCall<void(System::Collections::Generic::List<UILineInfo>*)>("GetLinesInternal");
    kx.InternalCall<int32_t()>("get_characterCount");
    kx.InternalCall<int32_t()>("get_lineCount");
    kx.InternalCall<void(Rect&)>("get_rectExtents_Injected");
    kx.Method<&Self::Populate>("Populate");
    kx.Method<&Self::PopulateWithErrors>("PopulateWithErrors");
    kx.Method<&Self::Invalidate>("Invalidate");
    kx.Method<&Self::GetPreferredWidth>("GetPreferredWidth");
    kx.Method<&Self::GetPreferredHeight>("GetPreferredHeight");
    kx.Method<&Self::get_verts>("get_verts");
    kx.Method<&Self::get_characters>("get_characters");
    kx.Method<&Self::get_lines>("get_lines");
    kx.Method<&Self::GetVertices>("GetVertices");
    kx.Method<&Self::GetCharacters>("GetCharacters");
    kx.Method<&Self::GetLines>("GetLines");
    kx.Method<&Self::get_characterCount>("get_characterCount");
    kx.Method<&Self::get_lineCount>("get_lineCount");
    kx.Method<&Self::GetVisibleCharacterCount>("GetVisibleCharacterCount");
    kx.Method<&Self::get_rectExtents>("get_rectExtents");
KX_END()

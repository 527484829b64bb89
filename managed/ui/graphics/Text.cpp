// QuarnEngine.UI.Text: font settings, generation settings, the mesh of the
// generated glyphs snapped to the pixel grid, layout sizes and the glyph
// texture's rebuilds.
#include <cstring>
#include "managed/CoreModule/CoreRenderingTypes.h"
#include "managed/CoreModule/CoreTransform.h"
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/text/TextGenerator.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "managed/ui/core/FontUpdateTracker.h"
#include "managed/ui/core/TextAnchorAlignment.h"
#include "managed/ui/core/VertexHelper.h"
#include "managed/ui/events/UIEngineCalls.h"
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "managed/ui/layout/LayoutInterfaces.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Turns a string and its font settings into a mesh of glyph quads and reports the size the string
// would like to have. Setters compare, store and mark vertices or layout dirty; OnPopulateMesh
// later gathers the settings, runs the cached generator and writes the quads. A second generator
// serves the layout measurements. The text is tracked for changes of its font's glyph texture
// while enabled, and such a change invalidates the cached glyphs. Generator results are in pixels
// and are divided by get_pixelsPerUnit.
constexpr int32_t kTextDefaultCapacity = 50;
constexpr char kBuiltinFontName[] = "Arial.ttf";

// Null and the empty string count as the same throughout this class's comparisons.
bool TextEmpty(const KavexString* text)
{
    return !text || text->m_Length == 0;
}

// Compares by UTF-16 unit, so case and composed forms matter. Null equals empty.
bool TextEqual(const KavexString* a, const KavexString* b)
{
    // Also guards the lines below, which read both strings.
    if (TextEmpty(a) || TextEmpty(b))
        return TextEmpty(a) == TextEmpty(b);
    return a->m_Length == b->m_Length && memcmp(a->m_Chars, b->m_Chars, sizeof(char16_t) * size_t(a->m_Length)) == 0;
}

bool FontPresent(Font* font)
{
    return IsPresentObject(reinterpret_cast<Object*>(font));
}

// The capacity is only an initial figure passed to the constructor.
TextGenerator* NewTextGenerator(int32_t capacity)
{
    auto* generator = static_cast<TextGenerator*>(KavexObjectNew(gKavexClassSlot<TextGenerator>));
    generator->ctorWithCapacity(capacity);
    return generator;
}

// The string through the virtual getter, so that a subclass's text is shown.
KavexString* VirtualText(Text* text)
{
    // Looked up once and kept, by the name get_text with no parameters.
    static KavexMethod* const getter = CoreFindDeclaredMethod(gKavexClassSlot<Text>, "get_text", 0);
    const KavexMethod* body = KavexObjectGetVirtualMethod(text, getter);
    // When the object does not override the getter, it is called directly and the managed
    // invocation is spared.
    if (body == getter)
        return text->get_text();
    return static_cast<KavexString*>(CoreInvokeOrRaise(body, text, nullptr));
}
} // namespace

// Font data and text are in place before the base constructor runs, so m_Text starts as an empty
// string and not null.
void Text::ctor()
{
    KavexGCWriteBarrier(&m_FontData, FontData::get_defaultFontData());
    KavexGCWriteBarrier(&m_Text, KavexStringNew(""));
    MaskableGraphic::ctor();
    // Set after the base constructor so that this value is the one that remains.
    useLegacyMeshGeneration = false;
}

// Created on first use and sized for the text of that moment: 12 characters ask for 12, an empty
// text for 50. Later changes of the text keep the same generator.
TextGenerator* Text::get_cachedTextGenerator()
{
    if (!m_TextCache)
        KavexGCWriteBarrier(&m_TextCache, NewTextGenerator(TextEmpty(m_Text) ? kTextDefaultCapacity : m_Text->m_Length));
    return m_TextCache;
}

// Kept apart from the drawing generator so that measuring with other extents does not replace the
// glyphs the mesh was made from.
TextGenerator* Text::get_cachedTextGeneratorForLayout()
{
    if (!m_TextCacheForLayout)
        KavexGCWriteBarrier(&m_TextCacheForLayout, NewTextGenerator(kTextDefaultCapacity));
    return m_TextCacheForLayout;
}

// The font's glyph texture comes first, since the generated coordinates refer to it; then the
// texture of m_Material, then the white texture.
Texture* Text::get_mainTexture()
{
    Font* font = get_font();
    if (FontPresent(font))
    {
        Material* material = font->get_material();
        if (IsPresentObject(reinterpret_cast<Object*>(material)))
        {
            auto* texture = reinterpret_cast<Texture*>(material->get_mainTexture());
            if (IsPresentObject(reinterpret_cast<Object*>(texture)))
                return texture;
        }
    }
    if (IsPresentObject(reinterpret_cast<Object*>(m_Material)))
        return reinterpret_cast<Texture*>(m_Material->get_mainTexture());
    return s_WhiteTexture;
}

// Called when the glyph texture has been rebuilt, which makes the coordinates of the cached glyphs
// stale.
void Text::FontTextureChanged()
{
    // The flag is raised by OnPopulateMesh while it generates.
    if (IsDestroyed() || m_DisableFontTextureRebuiltCallback)
        return;
    // Done even for an inactive text, so that it does not show stale glyphs when it becomes active
    // again.
    get_cachedTextGenerator()->Invalidate();
    if (!IsActive())
        return;
    // In the middle of a rebuild the geometry is renewed at once; outside one, marking the text
    // dirty leaves the work to the next rebuild.
    if (CanvasUpdateRegistry::IsRebuildingGraphics() || CanvasUpdateRegistry::IsRebuildingLayout())
        UpdateGeometry();
    else
        SetAllDirty();
}

Font* Text::get_font()
{
    return m_FontData->get_font();
}

// The order matters: the text is untracked while get_font still gives the old font, and tracked
// again once it gives the new one. Swapping the steps would leave it listed under the wrong font.
void Text::set_font(Font* value)
{
    if (SameEngineObject(reinterpret_cast<Object*>(get_font()), reinterpret_cast<Object*>(value)))
        return;
    FontUpdateTracker::UntrackText(this);
    m_FontData->set_font(value);
    FontUpdateTracker::TrackText(this);
    SetAllDirty();
}

// Null is stored as an empty string. Text with the same content is ignored even if it is another
// object, and the stored one stays.
void Text::set_text(KavexString* value)
{
    if (TextEmpty(value))
    {
        if (TextEmpty(m_Text))
            return;
        // Emptied, the text keeps its size until the next layout pass.
        KavexGCWriteBarrier(&m_Text, KavexStringNew(""));
        // Only the vertices are marked here; a change to other text also marks the layout, because
        // the preferred size may differ.
        SetVerticesDirty();
        return;
    }
    if (TextEqual(m_Text, value))
        return;
    KavexGCWriteBarrier(&m_Text, value);
    SetVerticesDirty();
    SetLayoutDirty();
}

// Shared by the font setters: reads the current value through one member pointer, and on a
// difference writes through the other and marks what depends on it. Setting an equal value costs
// no rebuild.
template <class T>
void Text::SetFontSetting(T (FontData::*get)(), void (FontData::*set)(T), T value, bool verticesOnly)
{
    if ((m_FontData->*get)() == value)
        return;
    (m_FontData->*set)(value);
    SetVerticesDirty();
    // Most settings can alter the preferred size, so the layout is marked unless the caller says
    // that only the vertices change.
    if (!verticesOnly)
        SetLayoutDirty();
}

// The properties below keep no copy of their own; the values live in m_FontData.
bool Text::get_richText() { return m_FontData->get_richText(); }
void Text::set_richText(bool value) { SetFontSetting(&FontData::get_richText, &FontData::set_richText, value); }
bool Text::get_bestFit() { return m_FontData->get_bestFit(); }
void Text::set_bestFit(bool value) { SetFontSetting(&FontData::get_bestFit, &FontData::set_bestFit, value); }
int32_t Text::get_minSize() { return m_FontData->get_minSize(); }
void Text::set_minSize(int32_t value) { SetFontSetting(&FontData::get_minSize, &FontData::set_minSize, value); }
int32_t Text::get_maxSize() { return m_FontData->get_maxSize(); }
void Text::set_maxSize(int32_t value) { SetFontSetting(&FontData::get_maxSize, &FontData::set_maxSize, value); }
int32_t Text::get_alignment() { return m_FontData->get_alignment(); }
void Text::set_alignment(int32_t value) { SetFontSetting(&FontData::get_alignment, &FontData::set_alignment, value); }
bool Text::get_alignByGeometry() { return m_FontData->get_alignByGeometry(); }
void Text::set_alignByGeometry(bool value)
{
    // The last argument limits the effect to the vertices, so changing this setting asks for no
    // new layout.
    SetFontSetting(&FontData::get_alignByGeometry, &FontData::set_alignByGeometry, value, true);
}
int32_t Text::get_fontSize() { return m_FontData->get_fontSize(); }
void Text::set_fontSize(int32_t value) { SetFontSetting(&FontData::get_fontSize, &FontData::set_fontSize, value); }
int32_t Text::get_horizontalOverflow() { return m_FontData->get_horizontalOverflow(); }
void Text::set_horizontalOverflow(int32_t value)
{
    SetFontSetting(&FontData::get_horizontalOverflow, &FontData::set_horizontalOverflow, value);
}
int32_t Text::get_verticalOverflow() { return m_FontData->get_verticalOverflow(); }
void Text::set_verticalOverflow(int32_t value)
{
    SetFontSetting(&FontData::get_verticalOverflow, &FontData::set_verticalOverflow, value);
}
// Compared exactly: any change of the spacing regenerates.
float Text::get_lineSpacing() { return m_FontData->get_lineSpacing(); }
void Text::set_lineSpacing(float value) { SetFontSetting(&FontData::get_lineSpacing, &FontData::set_lineSpacing, value); }
int32_t Text::get_fontStyle() { return m_FontData->get_fontStyle(); }
void Text::set_fontStyle(int32_t value) { SetFontSetting(&FontData::get_fontStyle, &FontData::set_fontStyle, value); }

// Gives how many generated pixels make one unit of the canvas. A dynamic font follows the canvas
// scale; any other font has glyphs of one size and is scaled to the wanted size instead.
float Text::get_pixelsPerUnit()
{
    Canvas* canvas = get_canvas();
    if (!IsPresentObject(reinterpret_cast<Object*>(canvas)))
        return 1.0f;
    Font* font = get_font();
    // A missing font is treated like a dynamic one.
    if (!FontPresent(font) || font->get_dynamic())
        return canvas->get_scaleFactor();
    const int32_t ownSize = font->get_fontSize();
    // Keeps a size of zero or less out of the division.
    if (m_FontData->get_fontSize() <= 0 || ownSize <= 0)
        return 1.0f;
    // A font made at 32 and shown at 16 gives 2, so the mesh is drawn at half its generated size.
    return float(ownSize) / float(m_FontData->get_fontSize());
}

void Text::OnEnable()
{
    MaskableGraphic::OnEnable();
    // A generator made later starts invalid: only one that exists needs it.
    if (m_TextCache)
        m_TextCache->Invalidate();
    // Tracking starts here and ends in OnDisable, so the two must stay paired.
    FontUpdateTracker::TrackText(this);
}

void Text::OnDisable()
{
    // Stopped before the base method, in the reverse order of OnEnable.
    FontUpdateTracker::UntrackText(this);
    MaskableGraphic::OnDisable();
}

void Text::OnDestroy()
{
    UIBehaviour::OnDestroy();
    // The native generators go with the text, not when the collector
    // finalises their managed objects (never, for those alive at exit).
    for (TextGenerator** generator : {&m_TextCache, &m_TextCacheForLayout})
    {
        // A text never drawn or never measured has no generator to dispose of.
        if (!*generator)
            continue;
        (*generator)->Dispose();
        // Cleared so that a later getter call makes a new generator and does not hand out a
        // disposed one.
        KavexGCWriteBarrier(generator, static_cast<TextGenerator*>(nullptr));
    }
}

// Without a font the base method is not called and the existing geometry is left as it is.
void Text::UpdateGeometry()
{
    if (FontPresent(get_font()))
        Graphic::UpdateGeometry();
}

void Text::AssignDefaultFont()
{
    static const KavexInternalCallSite<Object*(KavexTypeObject*, KavexString*)> builtin(&gKavexClassSlot<Resources>,
                                                                                        "GetBuiltinResource", 2);
    auto* type = static_cast<KavexTypeObject*>(KavexClassGetSystemType(gKavexClassSlot<Font>));
    // Goes through set_font, so tracking and dirty marks follow as for any other font.
    set_font(reinterpret_cast<Font*>(builtin(type, KavexStringNew(kBuiltinFontName))));
}

// Collects all that the generator needs for a given extent. Drawing passes the rectangle's size;
// the preferred sizes pass 0 for a dimension that is not fixed.
TextGenerationSettings Text::GetGenerationSettings(Vector2 extents)
{
    Font* font = get_font();
    const bool dynamic = FontPresent(font) && font->get_dynamic();
    // Value initialised, so a member not assigned below is zero.
    TextGenerationSettings settings{};
    settings.font = font;
    settings.color = m_Color;
    // Only a dynamic font can be generated at a chosen size. For others this and the two best fit
    // sizes are 0, and the scale factor carries the size.
    settings.fontSize = dynamic ? m_FontData->get_fontSize() : 0;
    settings.lineSpacing = m_FontData->get_lineSpacing();
    settings.richText = m_FontData->get_richText();
    settings.scaleFactor = get_pixelsPerUnit();
    settings.fontStyle = m_FontData->get_fontStyle();
    settings.anchor = m_FontData->get_alignment();
    settings.alignByGeometry = m_FontData->get_alignByGeometry();
    settings.bestFit = m_FontData->get_bestFit();
    settings.bestFitMinSize = dynamic ? m_FontData->get_minSize() : 0;
    settings.bestFitMaxSize = dynamic ? m_FontData->get_maxSize() : 0;
    settings.updateBounds = false;
    settings.verticalOverflow = m_FontData->get_verticalOverflow();
    settings.horizontalOverflow = m_FontData->get_horizontalOverflow();
    settings.extents = extents;
    // The generator places glyphs relative to the pivot, so the mesh fits the rectangle's own
    // space.
    settings.pivot = Api(get_rectTransform())->get_pivot();
    settings.generateOutOfBounds = false;
    return settings;
}

// Turns an anchor code into a pivot between 0 and 1. The vertical alignment is flipped: 0 gives 1,
// 0.5 stays 0.5.
Vector2 Text::GetTextAnchorPivot(int32_t anchor)
{
    // A code that is no anchor gives the bottom left corner.
    if (!IsTextAnchor(anchor))
        return Vector2(0.0f, 0.0f);
    // Rows run from the top: the first row's pivot is at y = 1.
    return Vector2(TextAnchorAlignmentOnAxis(anchor, 0), 1.0f - TextAnchorAlignmentOnAxis(anchor, 1));
}

// Generates the glyphs for the current rectangle and copies them as quads, scaled to units and
// shifted onto the pixel grid. Without a font the helper is left untouched.
void Text::OnPopulateMesh(VertexHelper* toFill)
{
    if (!FontPresent(get_font()))
        return;
    // Set while the text generates: a rebuild of the glyph texture that the
    // generation itself causes is not news. Cleared however the generation ends.
    struct RebuildCallbackPause
    {
        // Held by reference, so the destructor resets the member itself on every way out,
        // including the early return for an empty result. If it stayed raised, FontTextureChanged
        // would ignore all later rebuilds.
        bool& flag;
        explicit RebuildCallbackPause(bool& paused) : flag(paused) { flag = true; }
        ~RebuildCallbackPause() { flag = false; }
    } const pause(m_DisableFontTextureRebuiltCallback);
    const Vector2 extents = Api(get_rectTransform())->get_rect().get_size();
    const TextGenerationSettings settings = GetGenerationSettings(extents);
    TextGenerator* generator = get_cachedTextGenerator();
    // The string comes from the virtual getter; the game object is passed along with it for the
    // error reports.
    generator->PopulateWithErrors(VirtualText(this), settings, reinterpret_cast<Object*>(GameObjectOfComponent(this)));

    System::Collections::Generic::List<UIVertex>* verts = generator->get_verts();
    // With 2 pixels per unit each generated position is multiplied by 0.5.
    const float unitsPerPixel = 1.0f / get_pixelsPerUnit();
    const int32_t count = verts->m_Size;
    if (count <= 0)
    {
        // An empty result still clears the helper, or the previous mesh would remain.
        toFill->Clear();
        return;
    }
    // One offset for the whole text puts its first vertex on the pixel grid.
    const Vector3 first = (*verts->m_Items)[0].position;
    // The offset is worked out in units, after scaling. A first vertex at (10.5, 20) with factor
    // 0.5 becomes (5.25, 10); if the grid puts it at (5.5, 10), the whole text moves by (0.25, 0).
    const Vector2 unsnapped = Vector2(first.x, first.y) * unitsPerPixel;
    const Vector2 roundingOffset = PixelAdjustPoint(unsnapped) - unsnapped;
    const bool moves = !(roundingOffset == Vector2(0.0f, 0.0f));
    toFill->Clear();
    // Every complete group of four is one glyph's quad; vertices past the last one are dropped.
    toFill->AddUIVertexQuads(verts->m_Items->Data(), count / 4, unitsPerPixel, moves ? roundingOffset : Vector2(0.0f, 0.0f));
}

// Zero extents mean no width is imposed on the text. The generator answers in pixels: 300 at 2
// pixels per unit is 150.
float Text::get_preferredWidth()
{
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(0.0f, 0.0f));
    return get_cachedTextGeneratorForLayout()->GetPreferredWidth(m_Text, settings) / get_pixelsPerUnit();
}

// Depends on the width the rectangle has now, because wrapping decides the number of lines. The
// width must therefore be settled before this is asked.
float Text::get_preferredHeight()
{
    const float width = GetPixelAdjustedRect().m_Width;
    const TextGenerationSettings settings = GetGenerationSettings(Vector2(width, 0.0f));
    return get_cachedTextGeneratorForLayout()->GetPreferredHeight(m_Text, settings) / get_pixelsPerUnit();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

// The name get_text has to stay as registered, since VirtualText looks the getter up by it; a
// different name would break the call to a subclass's override.
KX_CLASS(kUIImage, "QuarnEngine.UI", "Text", Text, MaskableGraphic)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // The size methods at the end of this list are the ones the layout calls through this
    // interface, hence their virtual flag.
    kx.Implements<ILayoutElement>();
    kx.Field("m_FontData", &Self::m_FontData, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Text", &Self::m_Text, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    // The two generators and the flag below carry no SerializeField: they are working state,
    // rebuilt on demand.
    kx.Field("m_TextCache", &Self::m_TextCache, kKavexFieldPrivate);
    kx.Field("m_TextCacheForLayout", &Self::m_TextCacheForLayout, kKavexFieldPrivate);
    kx.Field("m_DisableFontTextureRebuiltCallback", &Self::m_DisableFontTextureRebuiltCallback, kKavexFieldPrivate);
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_cachedTextGenerator)
    KX_METHOD(get_cachedTextGeneratorForLayout)
    kx.Method<&Self::get_mainTexture>("get_mainTexture", kVirtual);
    KX_METHOD(FontTextureChanged)
    KX_METHOD(get_font)
    KX_METHOD(set_font)
    kx.Method<&Self::get_text>("get_text", kVirtual);
    kx.Method<&Self::set_text>("set_text", kVirtual);
    KX_METHOD(get_richText)
    KX_METHOD(set_richText)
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
    KX_METHOD(get_fontSize)
    KX_METHOD(set_fontSize)
    KX_METHOD(get_horizontalOverflow)
    KX_METHOD(set_horizontalOverflow)
    KX_METHOD(get_verticalOverflow)
    KX_METHOD(set_verticalOverflow)
    KX_METHOD(get_lineSpacing)
    KX_METHOD(set_lineSpacing)
    KX_METHOD(get_fontStyle)
    KX_METHOD(set_fontStyle)
    KX_METHOD(get_pixelsPerUnit)
    kx.Method<&Self::OnEnable>("OnEnable", kVirtual);
    kx.Method<&Self::OnDisable>("OnDisable", kVirtual);
    kx.Method<&Self::OnDestroy>("OnDestroy", kVirtual);
    kx.Method<&Self::UpdateGeometry>("UpdateGeometry", kVirtual);
    KX_METHOD(AssignDefaultFont)
    KX_METHOD(GetGenerationSettings)
    kx.StaticMethod<&Self::GetTextAnchorPivot>("GetTextAnchorPivot");
    kx.Method<&Self::OnPopulateMesh>("OnPopulateMesh", kVirtual);
    kx.Method<&Self::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    kx.Method<&Self::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    kx.Method<&Self::get_minWidth>("get_minWidth", kVirtual);
    kx.Method<&Self::get_preferredWidth>("get_preferredWidth", kVirtual);
    kx.Method<&Self::get_flexibleWidth>("get_flexibleWidth", kVirtual);
    kx.Method<&Self::get_minHeight>("get_minHeight", kVirtual);
    kx.Method<&Self::get_preferredHeight>("get_preferredHeight", kVirtual);
    kx.Method<&Self::get_flexibleHeight>("get_flexibleHeight", kVirtual);
    kx.Method<&Self::get_layoutPriority>("get_layoutPriority", kVirtual);
KX_END()

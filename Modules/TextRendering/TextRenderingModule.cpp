// The TextRendering module's entry. Its start publishes the text rendering
// interface, collects unused text meshes once per frame, and flushes or
// rebuilds the glyph textures when the device loses its content or its caps
// change; its shutdown undoes all of it and flushes.
#include <new>
#include "Modules/TextRendering/Public/DynamicFont.h"
#include "Modules/TextRendering/Public/Font.h"
#include "Modules/TextRendering/Public/FontImpl.h"
#include "Modules/TextRendering/Public/TextMeshGenerator.h"
#include "Modules/TextRendering/TextGUIQueries.h"
#include "Runtime/Allocator/MemoryManager.h"
#include "Runtime/BaseClasses/ComponentRequirement.h"
#include "Runtime/Core/Callbacks/GlobalCallbacks.h"
#include "Runtime/GfxDevice/DeviceContentLostCallbacks.h"
#include "Runtime/GfxDevice/GraphicsCapsChangedCallbacks.h"
#include "Runtime/Misc/PlayerLoopSystems.h"
#include "Runtime/Modules/ModuleFlag.h"
#include "Runtime/Modules/ModuleInterfaces.h"
#include "Runtime/Modules/ModuleList.h"
#include "Runtime/Modules/ModuleRegistry.h"
#include "Runtime/Modules/TextRenderingModuleInterface.h"

namespace
{
using namespace TextRendering;

// Gates start and shutdown: each returns without touching anything when the flag refuses.
ModuleFlag gTextRenderingModuleFlag;
const ComponentRequirementPair kTextRenderingRequirements[] = {
    {"GUIText", "Transform"},
};
ModuleDescriptor gTextRenderingDescriptor;

// Null and objects of other types both give null. GetGenerator then ends up with the default font,
// whereas the width count answers -1.
FontImpl* FontImplOf(Object* object)
{
    if (!object || !object->GetType()->IsDerivedFrom(Font::GetClassType()))
        return nullptr;
    return &static_cast<Font*>(object)->GetImpl();
}

// Adapts the untyped interface to the text mesh classes. The void pointers must be ones that
// GetGenerator returned, as they are cast without a check, and they are good only until a flush or
// collection destroys the generator.
class TextRenderingModuleImpl final : public TextRenderingModule
{
public:
    void* GetGenerator(const uint16_t* text, int32_t length, Object* font, int32_t anchor, int32_t alignment, bool richText,
                       bool pixelCorrect, ColorRGBA color, float wrapWidth, float tabSize, float lineSpacing, float pixelsPerPoint,
                       uint64_t sizeAndStyle, int32_t lifetime) override
    {
        TextMeshSettings settings;
        settings.anchor = anchor;
        settings.alignment = alignment;
        settings.richText = richText;
        settings.pixelCorrect = pixelCorrect;
        settings.color = color;
        settings.wrapWidth = wrapWidth;
        settings.tabSize = tabSize;
        settings.lineSpacing = lineSpacing;
        settings.pixelsPerPoint = pixelsPerPoint;
        // Size and style share one 64-bit argument, with the size in the low half and the style in
        // the high half: 0x0000000100000010 means size 16 and style 1.
        settings.fontSize = int32_t(uint32_t(sizeAndStyle & 0xFFFFFFFFu));
        settings.style = int32_t(uint32_t(sizeAndStyle >> 32));
        return TextMeshGenerator::Get(text, length, FontImplOf(font), settings, lifetime);
    }
    Vector2f GetCursorPosition(void* generator, const Rectf& rect, int32_t index) override
    {
        return static_cast<TextMeshGeneratorImpl*>(generator)->GetCursorPosition(rect, index);
    }
    int32_t GetCursorIndexAtPosition(void* generator, const Rectf& rect, Vector2f point) override
    {
        return static_cast<TextMeshGeneratorImpl*>(generator)->GetCursorIndexAtPosition(rect, point);
    }
    void Flush() override { TextMeshGenerator::Flush(); }
    int32_t GetCharacterCountFittingWidth(Object* font, const uint16_t* text, int32_t length, int32_t size, int32_t style,
                                          float width) override
    {
        FontImpl* impl = FontImplOf(font);
        // Uses the same -1 for a missing font as for a character without a glyph, so a caller
        // cannot tell the two apart.
        return impl ? TextMeshGenerator::GetCharacterCountFittingWidth(*impl, text, length, size, style, width) : -1;
    }
    core::string GetSelectedText(void* generator, int32_t from, int32_t to) override
    {
        return static_cast<TextMeshGeneratorImpl*>(generator)->GetSelectedText(from, to);
    }
    dynamic_array<Rectf> GetLinkRects(void* generator, const Rectf& rect) override
    {
        return static_cast<TextMeshGeneratorImpl*>(generator)->GetLinkRects(rect);
    }
    Object* GetBuiltinFont() override { return GetBuiltinFontObject(); }
    bool GetFontMetrics(Object* font, TextFontMetrics& metrics) override { return GetTextFontMetrics(font, metrics); }
    Vector2f GetPreferredSize(void* generator) override { return GetGeneratorPreferredSize(generator); }
    Vector2f GetAlignmentOffset(void* generator, const Rectf& rect) override { return GetGeneratorAlignmentOffset(generator, rect); }
    void DrawGlyphs(void* generator, GfxDevice& device, uint32_t channels) override
    {
        DrawGeneratorGlyphs(generator, device, channels);
    }
};

// Owned by this module from start to shutdown; SetTextRenderingModule is only given the pointer.
TextRenderingModuleImpl* gTextRenderingInterface = nullptr;

// Plain functions like this one give the callback lists an address that can be compared later,
// which unregistering and the IsRegistered check depend on.
void FlushTextMeshes()
{
    TextMeshGenerator::Flush();
}

void CollectTextMeshes()
{
    TextMeshGenerator::GarbageCollect();
}

void RebuildFontTextures()
{
    RebuildAllFontTextures();
}

// The caps' maximum texture size may have changed.
void RebuildFontTexturesForCaps(int32_t)
{
    RebuildAllFontTextures();
}

// Takes the argument only to fit the callback's signature. Does the same as FlushTextMeshes.
void FlushTextMeshesForCaps(int32_t)
{
    TextMeshGenerator::Flush();
}
} // namespace

const ModuleDescriptor* GetModuleDescriptor_TextRendering()
{
    // Filled in on each call with the same values. The descriptor and the table it points to are
    // static, so the returned pointer stays valid.
    gTextRenderingDescriptor = {kTextRenderingRequirements, sizeof(kTextRenderingRequirements) / sizeof(kTextRenderingRequirements[0])};
    return &gTextRenderingDescriptor;
}

void TextRenderingModuleStartup()
{
    if (!gTextRenderingModuleFlag.BeginStartup())
        return;
    void* memory = AllocateMemory(sizeof(TextRenderingModuleImpl), alignof(TextRenderingModuleImpl), kMemFont, 0,
                                  "Modules/TextRendering/TextRenderingModule.cpp", __LINE__);
    gTextRenderingInterface = new (memory) TextRenderingModuleImpl();
    // Published only once fully constructed, so that nobody can fetch a half-built interface.
    SetTextRenderingModule(gTextRenderingInterface);
    // This hook is a single slot, not a list, so setting it replaces whatever was there.
    GetPlayerLoopSystemTable().hooks.cleanupCachedData = &CollectTextMeshes;
    CallbackArray<>& flushList = GlobalCallbacks::Get().flushTextMeshes;
    // The shutdown does not take this registration back, so a second start has to check for it or
    // the flush would be listed twice.
    if (!flushList.IsRegistered(&FlushTextMeshes))
        flushList.Register(&FlushTextMeshes);
    // On lost content and on changed caps the font textures are rebuilt and the cached meshes
    // dropped as well, since those were laid out before the rebuild; the next request lays its
    // text out again.
    GetDeviceContentLostCallbacks().Register(&RebuildFontTextures);
    GetDeviceContentLostCallbacks().Register(&FlushTextMeshes);
    GetGraphicsCapsChangedCallbacks().Register(&RebuildFontTexturesForCaps);
    GetGraphicsCapsChangedCallbacks().Register(&FlushTextMeshesForCaps);
}

void TextRenderingModuleShutdown()
{
    if (!gTextRenderingModuleFlag.BeginShutdown())
        return;
    // The callbacks go first, so that none of them can run into a module that is half taken down.
    GetDeviceContentLostCallbacks().Unregister(&RebuildFontTextures);
    GetDeviceContentLostCallbacks().Unregister(&FlushTextMeshes);
    GetGraphicsCapsChangedCallbacks().Unregister(&RebuildFontTexturesForCaps);
    GetGraphicsCapsChangedCallbacks().Unregister(&FlushTextMeshesForCaps);
    // Clears the slot only while it still holds this module's function, leaving alone a hook that
    // someone else has set since.
    if (GetPlayerLoopSystemTable().hooks.cleanupCachedData == &CollectTextMeshes)
        GetPlayerLoopSystemTable().hooks.cleanupCachedData = nullptr;
    // Withdrawn before the object is destroyed, so that a later lookup finds null and not a
    // dangling pointer.
    SetTextRenderingModule(nullptr);
    if (gTextRenderingInterface)
    {
        // Matches the placement new at start: destructor first, then the memory under the same
        // label.
        gTextRenderingInterface->~TextRenderingModuleImpl();
        FreeMemory(gTextRenderingInterface, kMemFont);
        gTextRenderingInterface = nullptr;
    }
    // Collection has stopped by now, so this is what frees the remaining meshes and their static
    // buffers. Generator pointers still held by callers end here.
    TextMeshGenerator::Flush();
}

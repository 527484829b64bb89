#pragma once
// QuarnEngine.TextGenerator: the scripts' handle on one native text
// generator. It lays a string out with a settings record, remembers the last
// string and settings to skip unchanged generations, and copies the native
// vertices, characters and lines into its lists only when they are read.
#include <cstdint>
#include "managed/corlib/CorlibCollections.h"
#include "managed/text/Font.h"

namespace QuarnEngine
{
struct TextGenerationSettings
{
    Font* font;
    Color color;
    int32_t fontSize;
    float lineSpacing;
    bool richText;
    float scaleFactor;
    int32_t fontStyle;
    int32_t anchor;
    bool alignByGeometry;
    bool bestFit;
    int32_t bestFitMinSize;
    int32_t bestFitMaxSize;
    bool updateBounds;
    int32_t verticalOverflow;
    int32_t horizontalOverflow;
    Vector2 extents;
    Vector2 pivot;
    bool generateOutOfBounds;

    // Every field but generateOutOfBounds; colours, scale, spacing and
    // vectors approximately, fonts as engine objects (destroyed equals none).
    bool Equals(TextGenerationSettings other) const;
};

// Error bits of a generation.
enum TextGenerationErrorBits : uint32_t
{
    kTextGenerationSizeOnFixedFont = 1,
    kTextGenerationStyleOnFixedFont = 2,
    kTextGenerationNoFont = 4,
};

struct TextGenerator : KavexObject
{
    template <class T>
    using List = System::Collections::Generic::List<T>;

    void* m_Ptr;
    KavexString* m_LastString;
    TextGenerationSettings m_LastSettings;
    bool m_HasGenerated;
    uint32_t m_LastError;
    List<UIVertex>* m_Verts;
    List<UICharInfo>* m_Characters;
    List<UILineInfo>* m_Lines;
    bool m_CachedVerts;
    bool m_CachedCharacters;
    bool m_CachedLines;

    void ctor();
    // Lists of (initialSize + 1) × 4 vertices, initialSize + 1 characters and 20 lines.
    void ctorWithCapacity(int32_t initialSize);
    // Frees the native generator once; later calls do nothing.
    void Dispose();
    void Finalize();

    bool Populate(KavexString* str, TextGenerationSettings settings);
    // Logs an error for flags 1 and 2 with the context object; none for 4.
    bool PopulateWithErrors(KavexString* str, TextGenerationSettings settings, Object* context);
    void Invalidate() { m_HasGenerated = false; }
    float GetPreferredWidth(KavexString* str, TextGenerationSettings settings);
    float GetPreferredHeight(KavexString* str, TextGenerationSettings settings);

    List<UIVertex>* get_verts();
    List<UICharInfo>* get_characters();
    List<UILineInfo>* get_lines();
    void GetVertices(List<UIVertex>* vertices);
    void GetCharacters(List<UICharInfo>* characters);
    void GetLines(List<UILineInfo>* lines);
    int32_t get_characterCount();
    int32_t get_lineCount();
    int32_t GetVisibleCharacterCount() { return get_characterCount() - 1; }
    Rect get_rectExtents();

private:
    uint32_t PopulateWithCache(KavexString* str, const TextGenerationSettings& settings);
    uint32_t Generate(KavexString* str, const TextGenerationSettings& settings);
};
} // namespace QuarnEngine

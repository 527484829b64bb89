#pragma once
// QuarnEngine.UI.FontData: the stored font settings of a UI text (font, size,
// style, best-fit range, alignment, overflow modes, line spacing). Stored
// sizes are repaired after a read: the size within 0..300, the best-fit
// range around it.
#include "managed/ui/events/UIEventTypes.h"

namespace QuarnEngine
{
struct Font;
} // namespace QuarnEngine

namespace QuarnEngine::UI
{
inline constexpr int32_t kFontDataMaxSize = 300;

struct FontData : KavexObject
{
    Font* m_Font;
    int32_t m_FontSize;
    int32_t m_FontStyle;
    KavexBoolean m_BestFit;
    int32_t m_MinSize;
    int32_t m_MaxSize;
    int32_t m_Alignment;
    KavexBoolean m_AlignByGeometry;
    KavexBoolean m_RichText;
    int32_t m_HorizontalOverflow;
    int32_t m_VerticalOverflow;
    float m_LineSpacing;

    // No font, size 14, normal style, best fit off within 10..40, upper left,
    // rich text on, both overflow modes 0, line spacing 1.
    static FontData* get_defaultFontData();

    Font* get_font() { return m_Font; }
    void set_font(Font* value);
    int32_t get_fontSize() { return m_FontSize; }
    void set_fontSize(int32_t value) { m_FontSize = value; }
    int32_t get_fontStyle() { return m_FontStyle; }
    void set_fontStyle(int32_t value) { m_FontStyle = value; }
    bool get_bestFit() { return static_cast<bool>(m_BestFit); }
    void set_bestFit(bool value) { m_BestFit = KavexBoolean::From(value); }
    int32_t get_minSize() { return m_MinSize; }
    void set_minSize(int32_t value) { m_MinSize = value; }
    int32_t get_maxSize() { return m_MaxSize; }
    void set_maxSize(int32_t value) { m_MaxSize = value; }
    int32_t get_alignment() { return m_Alignment; }
    void set_alignment(int32_t value) { m_Alignment = value; }
    bool get_alignByGeometry() { return static_cast<bool>(m_AlignByGeometry); }
    void set_alignByGeometry(bool value) { m_AlignByGeometry = KavexBoolean::From(value); }
    bool get_richText() { return static_cast<bool>(m_RichText); }
    void set_richText(bool value) { m_RichText = KavexBoolean::From(value); }
    int32_t get_horizontalOverflow() { return m_HorizontalOverflow; }
    void set_horizontalOverflow(int32_t value) { m_HorizontalOverflow = value; }
    int32_t get_verticalOverflow() { return m_VerticalOverflow; }
    void set_verticalOverflow(int32_t value) { m_VerticalOverflow = value; }
    float get_lineSpacing() { return m_LineSpacing; }
    void set_lineSpacing(float value) { m_LineSpacing = value; }

    void OnBeforeSerialize() {}
    // Size clamped to 0..300, then the minimum to 0..size, the maximum to size..300.
    void OnAfterDeserialize();
};
} // namespace QuarnEngine::UI

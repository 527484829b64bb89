// The automatic-layout tree from script code: a group's width pass (sums
// along a row, largest across a column, margins passed on by the empty
// style), the placement of a row's children by their size range and
// stretch weights with rounding halves to even, the options, the scroll
// group's natural sizes and bar, and GetNext past the recorded entries.
#include <vector>
#include "Modules/IMGUI/Public/GUIStyle.h"
#include "managed/imgui/GUILayoutGroup.h"
#include "tests/managed/imgui/IMGUIScriptTestSupport.h"

namespace IMGUIScriptTests
{
namespace
{
namespace QE = QuarnEngine;

struct Margins
{
    int32_t left = 0, right = 0, top = 0, bottom = 0;
};

class GUILayoutGroupScriptTest : public IMGUIScriptTest
{
protected:
    // A style that does not stretch, with those margins and padding.
    static QE::GUIStyle* Style(Margins margin, Margins padding = {})
    {
        QE::GUIStyle* style = QE::NewGUIStyle();
        ::GUIStyle& native = *static_cast<::GUIStyle*>(style->m_Ptr);
        native.m_Margin = ::RectOffset{margin.left, margin.right, margin.top, margin.bottom};
        native.m_Padding = ::RectOffset{padding.left, padding.right, padding.top, padding.bottom};
        native.m_StretchWidth = false;
        return style;
    }
    static QE::GUILayoutEntry* Entry(float minWidth, float maxWidth, QE::GUIStyle* style = nullptr)
    {
        return QE::NewGUILayoutEntry(minWidth, maxWidth, 10, 10, style ? style : Style({}), nullptr);
    }
    static QE::GUILayoutGroup* Group(bool vertical, const std::vector<QE::GUILayoutEntry*>& children, QE::GUIStyle* style = nullptr)
    {
        QE::GUILayoutGroup* group = QE::NewGUILayoutGroup();
        if (style)
            group->set_style(style);
        group->m_IsVertical = vertical;
        for (QE::GUILayoutEntry* child : children)
            group->Add(child);
        return group;
    }
};

TEST_F(GUILayoutGroupScriptTest, TheWidthPassSumsARowTakesTheLargestOfAColumnAndPassesMarginsOnThroughTheEmptyStyle)
{
    const struct
    {
        const char* what;
        bool vertical;
        std::vector<std::pair<float, Margins>> children; // width, margins
        float spacing;
        Margins padding;
        int32_t option; // -1 none
        float childrenMin;
        int32_t marginLeft;
        float minWidth;
    } cases[] = {
        {"a row: widths, spacing and the larger gap", false, {{50, {0, 4}}, {30, {6, 0}}}, 2, {}, -1, 88, 0, 88},
        {"a column takes the smaller left margin as its own", true, {{50, {4, 0}}, {30, {8, 0}}}, 0, {}, -1, 54 - 4, 4, 50},
        {"a fixed width leaves the margins passed on", true, {{50, {4, 0}}, {30, {8, 0}}}, 0, {}, QE::kLayoutFixedWidth, 50, 4, 120},
        {"a height option keeps them as padding", true, {{50, {4, 0}}, {30, {8, 0}}}, 0, {}, QE::kLayoutFixedHeight, 50, 0, 54},
    };
    BeginPass(QE::kEventLayout);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<QE::GUILayoutEntry*> children;
        for (const auto& [width, margins] : c.children)
            children.push_back(Entry(width, width, Style(margins)));
        QE::GUILayoutGroup* group = Group(c.vertical, children);
        group->m_Spacing = c.spacing;
        if (c.option >= 0)
            group->ApplyOptions(Options({QE::NewGUILayoutOption(c.option, 120.0f)}));
        group->CalcWidth();
        EXPECT_EQ(group->m_ChildrenMinWidth, c.childrenMin);
        EXPECT_EQ(group->get_marginLeft(), c.marginLeft);
        EXPECT_EQ(group->minWidth, c.minWidth);
    }

    // No entries: the padding alone, the stretch weights as they were.
    QE::GUILayoutGroup* empty = Group(false, {}, Style({}, {4, 6}));
    empty->stretchWidth = 3;
    empty->CalcWidth();
    EXPECT_EQ(empty->minWidth, 10.0f);
    EXPECT_EQ(empty->maxWidth, 10.0f);
    EXPECT_EQ(empty->stretchWidth, 3);
}

TEST_F(GUILayoutGroupScriptTest, ARowSharesItsWidthByTheChildrensRangeThenByStretchWeight)
{
    const struct
    {
        float width;
        int32_t stretch;
        float childWidth;
    } cases[] = {{200, 0, 100}, {150, 0, 75}, {300, 1, 150}, {100, 0, 50}};
    BeginPass(QE::kEventLayout);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.width);
        QE::GUILayoutEntry* first = Entry(50, 100);
        QE::GUILayoutEntry* second = Entry(50, 100);
        first->stretchWidth = second->stretchWidth = c.stretch;
        QE::GUILayoutGroup* row = Group(false, {first, second});
        row->CalcWidth();
        row->SetHorizontal(0, c.width);
        EXPECT_EQ(first->rect.m_Width, c.childWidth);
        EXPECT_EQ(second->rect.m_Width, c.childWidth);
        EXPECT_EQ(second->rect.m_X, c.childWidth);
    }
}

TEST_F(GUILayoutGroupScriptTest, PlacedPositionsRoundHalvesToTheEvenNeighbour)
{
    BeginPass(QE::kEventLayout);
    for (const auto& [x, placed] : {std::pair{10.5f, 10.0f}, {11.5f, 12.0f}, {11.25f, 11.0f}})
    {
        QE::GUILayoutEntry* child = Entry(40, 40);
        QE::GUILayoutGroup* row = Group(false, {child});
        row->CalcWidth();
        row->SetHorizontal(x, 40);
        EXPECT_EQ(child->rect.m_X, placed) << x;
        EXPECT_EQ(row->rect.m_X, x) << "the group keeps its own";
    }
}

TEST_F(GUILayoutGroupScriptTest, SizeOptionsKeepTheRangeOrderedAndAValueOfTheWrongTypeRaisesACastError)
{
    const struct
    {
        int32_t kind;
        float value;
        float minWidth, maxWidth;
    } cases[] = {
        {QE::kLayoutMinWidth, 80, 80, 80},  // above the maximum: raises it
        {QE::kLayoutMaxWidth, 20, 20, 20},  // below the minimum: lowers it
        {QE::kLayoutMinWidth, 40, 40, 50},
        {QE::kLayoutFixedWidth, 70, 70, 70},
    };
    for (const auto& c : cases)
    {
        QE::GUILayoutEntry* entry = Entry(30, 50);
        entry->ApplyOptions(Options({QE::NewGUILayoutOption(c.kind, c.value)}));
        EXPECT_EQ(entry->minWidth, c.minWidth) << c.kind << " " << c.value;
        EXPECT_EQ(entry->maxWidth, c.maxWidth) << c.kind << " " << c.value;
    }

    QE::GUILayoutEntry* entry = Entry(30, 50);
    QE::GUILayoutOptions* wrong = Options({QE::NewGUILayoutOption(QE::kLayoutFixedWidth, int32_t(70))});
    EXPECT_EQ(CallManaged(Method<QE::GUILayoutEntry>("ApplyOptions", 1), entry, {wrong}).exception, "InvalidCastException");
    QE::GUILayoutGroup* group = Group(true, {});
    QE::GUILayoutOptions* floatSpacing = Options({QE::NewGUILayoutOption(QE::kLayoutSpacing, 4.0f)});
    EXPECT_EQ(CallManaged(Method<QE::GUILayoutGroup>("ApplyOptions", 1), group, {floatSpacing}).exception, "InvalidCastException");
    group->ApplyOptions(Options({QE::NewGUILayoutOption(QE::kLayoutSpacing, int32_t(4))}));
    EXPECT_EQ(group->m_Spacing, 4.0f);
}

TEST_F(GUILayoutGroupScriptTest, AScrollGroupLaysContentOutAtItsNaturalWidthBehindABarAndCutsOnlyLargeMinimaTo32)
{
    BeginPass(QE::kEventLayout);
    QE::GUILayoutEntry* wide = Entry(300, 300);
    auto* scroll = static_cast<QE::GUIScrollGroup*>(QE::GUILayoutUtility::CreateGroupOfType(QE::GUIScrollGroupType()));
    scroll->Add(wide);
    scroll->CalcWidth();
    EXPECT_EQ(scroll->m_NaturalMinWidth, 300.0f);
    EXPECT_EQ(scroll->minWidth, 32.0f);
    scroll->SetHorizontal(0, 200);
    EXPECT_TRUE(scroll->m_HasHorizontalScrollbar);
    EXPECT_EQ(wide->rect.m_Width, 300.0f);
    EXPECT_EQ(scroll->m_ContentWidth, 300.0f);
    EXPECT_EQ(scroll->rect.m_Width, 200.0f);

    auto* narrow = static_cast<QE::GUIScrollGroup*>(QE::GUILayoutUtility::CreateGroupOfType(QE::GUIScrollGroupType()));
    narrow->Add(Entry(20, 20));
    narrow->CalcWidth();
    EXPECT_EQ(narrow->minWidth, 20.0f) << "only minima above 32 are cut";
    narrow->SetHorizontal(0, 200);
    EXPECT_FALSE(narrow->m_HasHorizontalScrollbar);
    EXPECT_EQ(narrow->m_ContentWidth, 200.0f);
}

TEST_F(GUILayoutGroupScriptTest, GetNextPastTheRecordedEntriesNamesTheCursorTheCountAndTheRawEventType)
{
    BeginPass(QE::kEventRepaint);
    QE::GUILayoutGroup* group = Group(true, {Entry(1, 1), Entry(1, 1)});
    EXPECT_EQ(group->GetNext(), group->EntryAt(0));
    EXPECT_EQ(group->GetNext(), group->EntryAt(1));
    const ManagedCallResult past = CallManaged(Method<QE::GUILayoutGroup>("GetNext", 0), group);
    EXPECT_EQ(past.exception, "ArgumentException");
    EXPECT_NE(past.message.find("control 2's"), std::string::npos) << past.message;
    EXPECT_NE(past.message.find("only 2 controls"), std::string::npos) << past.message;
    EXPECT_NE(past.message.find("type 7"), std::string::npos) << past.message;
    group->ResetCursor();
    EXPECT_EQ(group->GetNext(), group->EntryAt(0));
}
} // namespace
} // namespace IMGUIScriptTests

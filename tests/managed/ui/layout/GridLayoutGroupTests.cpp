// The grid: its column and row counts and sizes, the cell of each child from
// the start corner, and counts that stored data or a zero pitch would break.
#include <cmath>
#include "tests/managed/ui/layout/LayoutTestSupport.h"

namespace UITests
{
namespace
{
namespace UI = QuarnEngine::UI;

// Each test builds a grid with NewGrid, rebuilds it, then reads either the sizes the group reports
// or the cells its children landed in.
class GridLayoutGroupTest : public LayoutTest
{
protected:
    // Replaces m_Object but appends to m_Children, so a test that builds several grids must clear
    // the list first. Otherwise Cells would measure an earlier grid's children against the new
    // parent.
    UI::GridLayoutGroup* NewGrid(float width, float height, int32_t children)
    {
        m_Object = NewRect("Grid", nullptr, width, height);
        UI::GridLayoutGroup* grid = AddUI<UI::GridLayoutGroup>(*m_Object, "GridLayoutGroup");
        for (int32_t i = 0; i < children; ++i)
        {
            ::GameObject* child = NewRect("Cell", m_Object, 5.0f, 5.0f);
            // Sizes the grid ignores.
            AddFixed(*child, {300, 300}, {400, 400}, {1, 1});
            m_Children.push_back(child);
        }
        return grid;
    }
    // The column and row of each child's cell, from the top left.
    std::vector<std::pair<int32_t, int32_t>> Cells(float cellWidth, float cellHeight)
    {
        const Rectf parent = NativeRect(*m_Object).GetRect();
        std::vector<std::pair<int32_t, int32_t>> cells;
        for (::GameObject* child : m_Children)
        {
            ::RectTransform& rect = NativeRect(*child);
            const Rectf r = rect.GetRect();
            const Vector3f local = rect.GetLocalPosition();
            // Local position is the child's pivot seen from the parent's pivot, so both rect
            // origins are needed to get edge to edge. With centred pivots, a 100 wide cell in
            // column 1 of a 300 wide grid gives 0 - 50 + 150 = 100.
            const float left = local.x + r.x - parent.x;
            // Y grows upwards while rows count downwards, so this is the parent's top edge minus
            // the child's top edge.
            const float top = (parent.y + parent.height) - (local.y + r.y + r.height);
            // Rounding absorbs float error in the position, which a plain cast would turn into the
            // cell before.
            cells.push_back({int32_t(std::lround(left / cellWidth)), int32_t(std::lround(top / cellHeight))});
        }
        return cells;
    }

    ::GameObject* m_Object = nullptr;
    std::vector<::GameObject*> m_Children;
};

TEST_F(GridLayoutGroupTest, ColumnAndRowCountsGiveTheGridsSizes)
{
    const struct
    {
        const char* what;
        int32_t constraint;
        int32_t count;
        int32_t children;
        // Expected sizes for cells of 100 by 100 without spacing. For 7 children in 3 columns the
        // rows are ceil(7 / 3) = 3, so the height is 300.
        float minWidth, preferredWidth, height;
    } cases[] = {
        // Flexible: the 250 wide rect holds 2 columns, so the height is 3 rows.
        {"flexible: preferred ceil(sqrt 5) = 3 columns, minimum 1", UI::kGridFlexible, 2, 5, 100, 300, 300},
        {"3 fixed columns of 7 children: 3 rows", UI::kGridFixedColumnCount, 3, 7, 300, 300, 300},
        {"4 fixed rows of 4 children: 1 column", UI::kGridFixedRowCount, 4, 4, 100, 100, 400},
    };
    for (const auto& c : cases)
    {
        m_Children.clear();
        UI::GridLayoutGroup* grid = NewGrid(250.0f, 250.0f, c.children);
        grid->set_constraint(c.constraint);
        grid->set_constraintCount(c.count);
        Rebuild(*m_Object);
        EXPECT_EQ(grid->get_minWidth(), c.minWidth) << c.what;
        EXPECT_EQ(grid->get_preferredWidth(), c.preferredWidth) << c.what;
        EXPECT_EQ(grid->get_flexibleWidth(), -1.0f) << c.what;
        // In the flexible case the row count follows from the rect's width: 250 holds 2 columns,
        // and 5 children then need 3 rows.
        EXPECT_EQ(grid->get_preferredHeight(), c.height) << c.what;
    }
}

TEST_F(GridLayoutGroupTest, CellsFillFromTheStartCornerAlongTheStartAxis)
{
    using Cell = std::pair<int32_t, int32_t>;
    const struct
    {
        int32_t corner;
        int32_t axis;
        // Column and row in child order. From the lower right, child 6 starts as column 6 % 3 = 0,
        // row 6 / 3 = 2 and is mirrored to {2, 0}. Along the vertical axis the same child has row
        // 0, column 2.
        std::vector<Cell> cells;
    } cases[] = {
        // Fixed 3 columns, 7 children: the last row's one child at the start corner's side.
        {UI::kGridUpperLeft, UI::kGridAxisHorizontal, {{0, 0}, {1, 0}, {2, 0}, {0, 1}, {1, 1}, {2, 1}, {0, 2}}},
        {UI::kGridLowerRight, UI::kGridAxisHorizontal, {{2, 2}, {1, 2}, {0, 2}, {2, 1}, {1, 1}, {0, 1}, {2, 0}}},
        {UI::kGridUpperLeft, UI::kGridAxisVertical, {{0, 0}, {0, 1}, {0, 2}, {1, 0}, {1, 1}, {1, 2}, {2, 0}}},
    };
    for (const auto& c : cases)
    {
        m_Children.clear();
        // The rect holds exactly 3 by 3 cells, so no surplus shifts them and the positions divide
        // evenly.
        UI::GridLayoutGroup* grid = NewGrid(300.0f, 300.0f, 7);
        grid->set_constraint(UI::kGridFixedColumnCount);
        grid->set_constraintCount(3);
        grid->set_startCorner(c.corner);
        grid->set_startAxis(c.axis);
        Rebuild(*m_Object);
        EXPECT_EQ(Cells(100.0f, 100.0f), c.cells) << "corner " << c.corner << " axis " << c.axis;
        EXPECT_EQ(NativeRect(*m_Children[0]).GetSizeDelta(), Vector2f(100.0f, 100.0f)) << "the cell size, not the child's";
    }
}

TEST_F(GridLayoutGroupTest, AFlexibleGridWithoutPitchPutsEveryChildInOneRow)
{
    UI::GridLayoutGroup* grid = NewGrid(300.0f, 300.0f, 4);
    grid->set_cellSize(QuarnEngine::Vector2(0.0f, 10.0f));
    Rebuild(*m_Object);
    EXPECT_EQ(grid->get_preferredHeight(), 10.0f) << "one row";
    // The width passed is 1 because Cells divides by it, and the real cell width is 0. With no
    // pitch every child starts at the left edge.
    EXPECT_EQ(Cells(1.0f, 10.0f), (std::vector<std::pair<int32_t, int32_t>>{{0, 0}, {0, 0}, {0, 0}, {0, 0}}));
    grid->set_cellSize(QuarnEngine::Vector2(10.0f, 10.0f));
    // The pitch is now 10 - 20 = -10; a negative one must give a single row just as zero does.
    grid->set_spacing(QuarnEngine::Vector2(-20.0f, 0.0f));
    Rebuild(*m_Object);
    EXPECT_EQ(grid->get_preferredHeight(), 10.0f);
}

TEST_F(GridLayoutGroupTest, AConstraintCountBelowOneCountsAsOne)
{
    UI::GridLayoutGroup* grid = NewGrid(300.0f, 300.0f, 3);
    grid->set_constraintCount(0);
    EXPECT_EQ(grid->get_constraintCount(), 1);
    // Stored data is not checked by the setter: the grid works with 1 then.
    for (int32_t constraint : {UI::kGridFixedColumnCount, UI::kGridFixedRowCount})
    {
        // Writing the fields directly goes round the setter's clamp, as loaded data does.
        grid->m_Constraint = constraint;
        grid->m_ConstraintCount = 0;
        Rebuild(*m_Object);
        // With the count taken as 1, three children form one column of 100 by 300 or one row of
        // 300 by 100.
        EXPECT_EQ(grid->get_preferredWidth(), constraint == UI::kGridFixedColumnCount ? 100.0f : 300.0f);
        EXPECT_EQ(grid->get_preferredHeight(), constraint == UI::kGridFixedColumnCount ? 300.0f : 100.0f);
    }
}
} // namespace
} // namespace UITests

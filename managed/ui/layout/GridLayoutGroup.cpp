// QuarnEngine.UI.GridLayoutGroup: the grid's column and row counts, its
// sizes, and the cell of each child.
#include <cmath>
#include <cstdint>
#include "managed/ui/layout/UILayoutTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Rounds then converts, saturating at the i32 range (NaN gives 0): a huge
// or broken size never reaches an undefined conversion.
int32_t SaturatedInt(double value)
{
    // Must come first: NaN fails both range comparisons below and would reach the cast.
    if (std::isnan(value))
        return 0;
    // A double holds both i32 limits exactly. As a float, INT32_MAX would round up to 2147483648.
    if (value >= double(INT32_MAX))
        return INT32_MAX;
    if (value <= double(INT32_MIN))
        return INT32_MIN;
    return int32_t(value);
}

int32_t CeilToInt(float value) { return SaturatedInt(std::ceil(double(value))); }
int32_t FloorToInt(float value) { return SaturatedInt(std::floor(double(value))); }

// When highest is below lowest, a value of at least lowest still comes back as highest. An empty
// grid relies on this: ClampCount(2, 1, 0) is 0, so it counts no occupied cells.
int32_t ClampCount(int32_t value, int32_t lowest, int32_t highest)
{
    if (value < lowest)
        return lowest;
    return value > highest ? highest : value;
}

// How many cells of the pitch (cell plus spacing) fit in the room. A pitch of
// zero or less would fit without end: every child then fits, and more never
// changes where a child goes.
int32_t FlexibleCellCount(float room, float cell, float spacing, int32_t childCount)
{
    // Never below 1, so the result is at least 1 and callers can divide by it, even with no
    // children.
    const int32_t allChildren = childCount > 1 ? childCount : 1;
    const float pitch = cell + spacing;
    if (pitch <= 0.0f)
        return allChildren;
    // The last cell needs no spacing after it, so one spacing is added to the room. With room 320,
    // cells of 100 and spacing 10, 330.001 / 110 gives 3 cells, while 320 / 110 would give 2. The
    // 0.001 keeps rounding error from losing a cell that fits exactly.
    const int32_t fitting = FloorToInt((room + spacing + 0.001f) / pitch);
    return ClampCount(fitting, 1, allChildren);
}

// The lines needed for the children at perLine each, rounded up.
int32_t LinesFor(int32_t childCount, int32_t perLine)
{
    // Seven children at three per line give 2 full lines and 1 more for the remainder. Written
    // this way, no sum can overflow, as childCount + perLine - 1 could.
    return childCount / perLine + (childCount % perLine > 0 ? 1 : 0);
}

// Stored data may hold a count below 1, which the setter never stores; the
// grid then works with 1 rather than dividing by it.
int32_t ConstraintCountOf(const GridLayoutGroup* group)
{
    return group->m_ConstraintCount > 1 ? group->m_ConstraintCount : 1;
}

// Stores the value and marks the layout only on a real change, so repeated assignments cost no
// rebuild.
template <class T>
void SetGridSetting(GridLayoutGroup* group, T& field, T value)
{
    if (field == value)
        return;
    field = value;
    group->SetDirty();
}
} // namespace

void GridLayoutGroup::ctor()
{
    LayoutGroup::ctor();
    m_CellSize = Vector2(100.0f, 100.0f);
    m_ConstraintCount = 2;
}

void GridLayoutGroup::set_startCorner(int32_t value) { SetGridSetting(this, m_StartCorner, value); }
void GridLayoutGroup::set_startAxis(int32_t value) { SetGridSetting(this, m_StartAxis, value); }
void GridLayoutGroup::set_constraint(int32_t value) { SetGridSetting(this, m_Constraint, value); }
// The count is raised to 1 before the comparison, so setting 0 on a grid that already holds 1
// changes nothing.
void GridLayoutGroup::set_constraintCount(int32_t value) { SetGridSetting(this, m_ConstraintCount, value > 1 ? value : 1); }

void GridLayoutGroup::set_cellSize(Vector2 value)
{
    if (m_CellSize.x == value.x && m_CellSize.y == value.y)
        return;
    m_CellSize = value;
    SetDirty();
}

void GridLayoutGroup::set_spacing(Vector2 value)
{
    if (m_Spacing.x == value.x && m_Spacing.y == value.y)
        return;
    m_Spacing = value;
    SetDirty();
}

// Reports the width for a column count that is known before any width is. Fixed rows derive it
// from the children: 7 children in 2 rows give ceil(3.5 - 0.001) = 4 columns. The 0.001 stops a
// quotient slightly above a whole number from adding an empty column.
void GridLayoutGroup::CalculateLayoutInputHorizontal()
{
    LayoutGroup::CalculateLayoutInputHorizontal();
    const int32_t childCount = m_RectChildren->m_Size;
    int32_t minColumns;
    int32_t preferredColumns;
    if (m_Constraint == kGridFixedColumnCount)
        minColumns = preferredColumns = ConstraintCountOf(this);
    else if (m_Constraint == kGridFixedRowCount)
        minColumns = preferredColumns = CeilToInt(float(childCount) / float(ConstraintCountOf(this)) - 0.001f);
    else
    {
        // A flexible grid can shrink to one column but prefers a roughly square shape: 10 children
        // give ceil(3.16) = 4 columns.
        minColumns = 1;
        preferredColumns = CeilToInt(std::sqrt(float(childCount)));
    }
    const float padding = PaddingTotal(0);
    // A line of n cells has n - 1 gaps, so one spacing is taken off again: 3 columns of 100 with
    // spacing 10 need 330 - 10 = 320 plus padding.
    SetLayoutInputForAxis(padding + (m_CellSize.x + m_Spacing.x) * float(minColumns) - m_Spacing.x,
                          padding + (m_CellSize.x + m_Spacing.x) * float(preferredColumns) - m_Spacing.x, -1.0f, 0);
}

void GridLayoutGroup::CalculateLayoutInputVertical()
{
    const int32_t childCount = m_RectChildren->m_Size;
    int32_t rows;
    if (m_Constraint == kGridFixedColumnCount)
        rows = CeilToInt(float(childCount) / float(ConstraintCountOf(this)) - 0.001f);
    else if (m_Constraint == kGridFixedRowCount)
        rows = ConstraintCountOf(this);
    else
    {
        // The width the horizontal pass has just set decides the columns.
        const int32_t columns = FlexibleCellCount(RectSize(0) - PaddingTotal(0), m_CellSize.x, m_Spacing.x, childCount);
        // Seven children in 3 columns give ceil(2.33) = 3 rows. The divisor is at least 1 because
        // FlexibleCellCount never returns less.
        rows = CeilToInt(float(childCount) / float(columns));
    }
    // The rows are settled by now, so the same height serves as both minimum and preferred.
    const float height = PaddingTotal(1) + (m_CellSize.y + m_Spacing.y) * float(rows) - m_Spacing.y;
    SetLayoutInputForAxis(height, height, -1.0f, 1);
}

void GridLayoutGroup::SetCellsAlongAxis(int32_t axis)
{
    const int32_t childCount = m_RectChildren->m_Size;
    // Sizes only on the horizontal pass, so that all horizontal work ends
    // before any vertical work starts; positions need both.
    if (axis == 0)
    {
        for (int32_t i = 0; i < childCount; ++i)
        {
            RectTransformApi* child = Api(static_cast<RectTransform*>(m_RectChildren->get_Item(i)));
            // With both anchors on the same point, the top left corner, the size delta is the
            // child's full size and not an offset from a stretched area.
            child->set_anchorMin(Vector2(0.0f, 1.0f));
            child->set_anchorMax(Vector2(0.0f, 1.0f));
            child->set_sizeDelta(m_CellSize);
        }
        return;
    }

    int32_t cellCountX;
    int32_t cellCountY;
    if (m_Constraint == kGridFixedColumnCount)
    {
        // The constrained count holds even when there are fewer children than cells in a line; the
        // other count is then 1.
        cellCountX = ConstraintCountOf(this);
        cellCountY = childCount > cellCountX ? LinesFor(childCount, cellCountX) : 1;
    }
    else if (m_Constraint == kGridFixedRowCount)
    {
        cellCountY = ConstraintCountOf(this);
        cellCountX = childCount > cellCountY ? LinesFor(childCount, cellCountY) : 1;
    }
    else
    {
        cellCountX = FlexibleCellCount(RectSize(0) - PaddingTotal(0), m_CellSize.x, m_Spacing.x, childCount);
        cellCountY = FlexibleCellCount(RectSize(1) - PaddingTotal(1), m_CellSize.y, m_Spacing.y, childCount);
    }

    // The corner packs two choices into one number: the remainder selects the right side and the
    // quotient the bottom. Value 3 gives 1 and 1, so both axes are mirrored below.
    const int32_t cornerX = m_StartCorner % 2;
    const int32_t cornerY = m_StartCorner / 2;
    int32_t cellsPerMainAxis;
    int32_t actualCellCountX;
    int32_t actualCellCountY;
    // The actual counts describe the block that the children really occupy, so that alignment
    // works on it and not on the empty cells. With room for 5 columns but only 3 children, a
    // horizontal grid uses 3 columns and ceil(3 / 5) = 1 row.
    if (m_StartAxis == kGridAxisHorizontal)
    {
        cellsPerMainAxis = cellCountX;
        actualCellCountX = ClampCount(cellCountX, 1, childCount);
        actualCellCountY = ClampCount(cellCountY, 1, CeilToInt(float(childCount) / float(cellsPerMainAxis)));
    }
    else
    {
        cellsPerMainAxis = cellCountY;
        actualCellCountY = ClampCount(cellCountY, 1, childCount);
        actualCellCountX = ClampCount(cellCountX, 1, CeilToInt(float(childCount) / float(cellsPerMainAxis)));
    }

    const Vector2 requiredSpace(float(actualCellCountX) * m_CellSize.x + float(actualCellCountX - 1) * m_Spacing.x,
                                float(actualCellCountY) * m_CellSize.y + float(actualCellCountY - 1) * m_Spacing.y);
    // The offset places the occupied block, gaps included, within the rect according to the
    // alignment.
    const Vector2 startOffset(GetStartOffset(0, requiredSpace.x), GetStartOffset(1, requiredSpace.y));
    for (int32_t i = 0; i < childCount; ++i)
    {
        int32_t positionX;
        int32_t positionY;
        // The main axis takes the remainder and the other axis the quotient. With 3 cells per row,
        // child 4 lands in column 1, row 1; with a vertical start axis the two swap.
        if (m_StartAxis == kGridAxisHorizontal)
        {
            positionX = i % cellsPerMainAxis;
            positionY = i / cellsPerMainAxis;
        }
        else
        {
            positionX = i / cellsPerMainAxis;
            positionY = i % cellsPerMainAxis;
        }
        // Mirrors within the occupied block: with 3 columns in use, column 0 becomes 2. Using the
        // available count instead would push children past the block that startOffset was computed
        // for.
        if (cornerX == 1)
            positionX = actualCellCountX - 1 - positionX;
        if (cornerY == 1)
            positionY = actualCellCountY - 1 - positionY;
        auto* child = static_cast<RectTransform*>(m_RectChildren->get_Item(i));
        // Each step is one cell plus one spacing, and the unchanged cell size is passed along with
        // the position.
        SetChildAlongAxis(child, 0, startOffset.x + (m_CellSize.x + m_Spacing.x) * float(positionX), m_CellSize.x);
        SetChildAlongAxis(child, 1, startOffset.y + (m_CellSize.y + m_Spacing.y) * float(positionY), m_CellSize.y);
    }
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;
using QuarnEngine::SerializeField;

KX_CLASS(kUIImage, "QuarnEngine.UI", "GridLayoutGroup", GridLayoutGroup, LayoutGroup)
    constexpr uint32_t kVirtual = kKavexMethodPublic | kKavexMethodVirtual;
    kx.Flags(kKavexClassPublic);
    // Each field registered here is a serialized setting; the counts and positions are computed
    // afresh in every pass and are not stored.
    kx.Field("m_StartCorner", &Self::m_StartCorner, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_StartAxis", &Self::m_StartAxis, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_CellSize", &Self::m_CellSize, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Spacing", &Self::m_Spacing, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_Constraint", &Self::m_Constraint, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Field("m_ConstraintCount", &Self::m_ConstraintCount, kKavexFieldPrivate);
    kx.FieldAttribute<SerializeField>();
    kx.Method<&Self::ctor>(".ctor");
    KX_METHOD(get_startCorner)
    KX_METHOD(set_startCorner)
    KX_METHOD(get_startAxis)
    KX_METHOD(set_startAxis)
    KX_METHOD(get_cellSize)
    KX_METHOD(set_cellSize)
    KX_METHOD(get_spacing)
    KX_METHOD(set_spacing)
    KX_METHOD(get_constraint)
    KX_METHOD(set_constraint)
    KX_METHOD(get_constraintCount)
    KX_METHOD(set_constraintCount)
    kx.Method<&Self::CalculateLayoutInputHorizontal>("CalculateLayoutInputHorizontal", kVirtual);
    // Has to run after the horizontal layout has set the width, because a flexible grid derives
    // its rows from RectSize(0).
    kx.Method<&Self::CalculateLayoutInputVertical>("CalculateLayoutInputVertical", kVirtual);
    kx.Method<&Self::SetLayoutHorizontal>("SetLayoutHorizontal", kVirtual);
    kx.Method<&Self::SetLayoutVertical>("SetLayoutVertical", kVirtual);
KX_END()

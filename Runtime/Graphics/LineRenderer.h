#pragma once
// A renderer drawing a line through a list of positions with the shared
// width parameters. Both the parameters and the positions are shared
// copy-on-write with line renderers copied from this one.
#include "Runtime/Graphics/Renderer.h"
#include "Runtime/Math/Vector3.h"

struct LineParameters;
struct LinePositions;

class LineRenderer : public Renderer
{
public:
    LineRenderer(MemLabelId label, ObjectCreationMode mode);
    ~LineRenderer() override;

    static const Type* GetClassType();
    const Type* GetType() const override;
    static void RegisterClass(const char* moduleName);

    const LineParameters& GetParameters() const { return *m_Parameters; }
    void SetStartWidth(float width);
    void SetEndWidth(float width);
    // A copy shares this line's parameters and positions until either changes.
    void ShareWith(const LineRenderer& other);
    bool AreParametersShared() const;
    bool ArePositionsShared() const;

    int32_t GetPositionCount() const;
    // A negative count logs and uses 0; new positions are (0, 0, 0).
    void SetPositionCount(int32_t count);
    // Out of range logs and stores nothing.
    void SetPosition(int32_t index, const Vector3f& position);
    Vector3f GetPosition(int32_t index) const;

    DECLARE_OBJECT_TRANSFER();

private:
    void UnsharePositions();

    LineParameters* m_Parameters;
    LinePositions* m_Positions;
};

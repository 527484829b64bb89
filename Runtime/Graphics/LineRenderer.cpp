#include "Runtime/Graphics/LineRenderer.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Utilities/LogAssert.h"

// The positions of a line, shared copy-on-write like its parameters.
struct LinePositions : ThreadSharedObject
{
    explicit LinePositions(MemLabelId label) : ThreadSharedObject(label), positions(label) {}
    LinePositions(MemLabelId label, const LinePositions& other) : ThreadSharedObject(label), positions(other.positions) {}

    dynamic_array<Vector3f> positions;
};

namespace
{
const char kSourceFile[] = "Runtime/Graphics/LineRenderer";
Type gLineRendererType;

void LogLineError(const char* message, const LineRenderer& renderer, int line)
{
    LogEntry entry = MakeLogEntry(message, kLogModeError, kSourceFile, line);
    entry.instanceID = renderer.GetInstanceID();
    SubmitLogEntry(entry);
}
} // namespace

LineRenderer::LineRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererLine), m_Parameters(NewThreadShared<LineParameters>(label, kSourceFile, __LINE__)),
      m_Positions(NewThreadShared<LinePositions>(label, kSourceFile, __LINE__))
{
}

LineRenderer::~LineRenderer()
{
    if (m_Parameters)
        m_Parameters->Release();
    if (m_Positions)
        m_Positions->Release();
}

const Type* LineRenderer::GetClassType()
{
    return &gLineRendererType;
}

const Type* LineRenderer::GetType() const
{
    return &gLineRendererType;
}

void LineRenderer::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gLineRendererType, Renderer::GetClassType(), "LineRenderer", "", 120,
                                                     sizeof(LineRenderer), false, true);
    desc.init.factory = &ProduceObjectOfClass<LineRenderer>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void LineRenderer::SetStartWidth(float width)
{
    SetLineStartWidth(m_Parameters, width);
}

void LineRenderer::SetEndWidth(float width)
{
    SetLineEndWidth(m_Parameters, width);
}

void LineRenderer::ShareWith(const LineRenderer& other)
{
    other.m_Parameters->Retain();
    m_Parameters->Release();
    m_Parameters = other.m_Parameters;
    other.m_Positions->Retain();
    m_Positions->Release();
    m_Positions = other.m_Positions;
}

bool LineRenderer::AreParametersShared() const
{
    return m_Parameters->GetRefCount() > 1;
}

bool LineRenderer::ArePositionsShared() const
{
    return m_Positions->GetRefCount() > 1;
}

void LineRenderer::UnsharePositions()
{
    if (m_Positions->GetRefCount() == 1)
        return;
    LinePositions* copy = NewThreadShared<LinePositions>(m_Positions->GetLabel(), kSourceFile, __LINE__, *m_Positions);
    if (!copy)
        return;
    m_Positions->Release();
    m_Positions = copy;
}

int32_t LineRenderer::GetPositionCount() const
{
    return static_cast<int32_t>(m_Positions->positions.size());
}

void LineRenderer::SetPositionCount(int32_t count)
{
    if (count < 0)
    {
        LogLineError("LineRenderer.SetPositionsCount: Vertex count can't be set to negative value!", *this, __LINE__);
        count = 0;
    }
    UnsharePositions();
    m_Positions->positions.resize_filled(static_cast<size_t>(count), Vector3f(0.0f, 0.0f, 0.0f));
    BoundsChanged();
}

void LineRenderer::SetPosition(int32_t index, const Vector3f& position)
{
    UnsharePositions();
    if (index < 0 || index >= GetPositionCount())
        LogLineError("LineRenderer.SetPosition index out of bounds!", *this, __LINE__);
    else
        m_Positions->positions[index] = position;
    BoundsChanged();
}

Vector3f LineRenderer::GetPosition(int32_t index) const
{
    return index >= 0 && index < GetPositionCount() ? m_Positions->positions[index] : Vector3f(0.0f, 0.0f, 0.0f);
}

template <class TransferFunction>
void LineRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
    {
        UnsharePositions();
        m_Parameters = UnshareLineParameters(m_Parameters);
    }
    transfer.Transfer(m_Positions->positions, "m_Positions");
    transfer.Transfer(m_Parameters->widthCurve, "widthCurve");
    transfer.Transfer(m_Parameters->widthMultiplier, "widthMultiplier");
}

IMPLEMENT_OBJECT_TRANSFER(LineRenderer)

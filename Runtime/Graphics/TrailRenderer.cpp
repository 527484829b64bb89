#include "Runtime/Graphics/TrailRenderer.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Graphics/LineParameters.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"

namespace
{
Type gTrailRendererType;
}

TrailRenderer::TrailRenderer(MemLabelId label, ObjectCreationMode mode)
    : Renderer(label, mode, kRendererTrail), m_Parameters(NewThreadShared<LineParameters>(label, "Runtime/Graphics/TrailRenderer", __LINE__))
{
}

TrailRenderer::~TrailRenderer()
{
    if (m_Parameters)
        m_Parameters->Release();
}

const Type* TrailRenderer::GetClassType()
{
    return &gTrailRendererType;
}

const Type* TrailRenderer::GetType() const
{
    return &gTrailRendererType;
}

void TrailRenderer::RegisterClass(const char* moduleName)
{
    TypeRegistrationDesc desc = MakeTypeRegistration(&gTrailRendererType, Renderer::GetClassType(), "TrailRenderer", "", 96,
                                                     sizeof(TrailRenderer), false, true);
    desc.init.factory = &ProduceObjectOfClass<TrailRenderer>;
    desc.init.moduleName = moduleName;
    RegisterRuntimeType(desc);
}

void TrailRenderer::SetStartWidth(float width)
{
    SetLineStartWidth(m_Parameters, width);
}

void TrailRenderer::SetEndWidth(float width)
{
    SetLineEndWidth(m_Parameters, width);
}

template <class TransferFunction>
void TrailRenderer::Transfer(TransferFunction& transfer)
{
    Renderer::Transfer(transfer);
    if constexpr (TransferFunction::IsReading())
        m_Parameters = UnshareLineParameters(m_Parameters);
    transfer.Transfer(m_Time, "m_Time");
    transfer.Transfer(m_Parameters->widthCurve, "widthCurve");
    transfer.Transfer(m_Parameters->widthMultiplier, "widthMultiplier");
}

IMPLEMENT_OBJECT_TRANSFER(TrailRenderer)

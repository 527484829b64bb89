// QuarnEngine.UIVertex, UICharInfo and UILineInfo: plain records the engine copies whole, found by
// the text rendering module's class slots.
#include "managed/text/TextRenderingModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

using namespace QuarnEngine;

namespace
{
constexpr uint32_t kTextRecordClassFlags = kKavexClassPublic | kKavexClassSealed;
} // namespace

KX_CLASS(kTextRenderingModuleImage, "QuarnEngine", "UIVertex", UIVertex, System::ValueType)
    kx.Flags(kTextRecordClassFlags);
    kx.Field("position", &Self::position);
    kx.Field("normal", &Self::normal);
    kx.Field("tangent", &Self::tangent);
    kx.Field("color", &Self::color);
    kx.Field("uv0", &Self::uv0);
    kx.Field("uv1", &Self::uv1);
    kx.Field("uv2", &Self::uv2);
    kx.Field("uv3", &Self::uv3);
KX_END()

KX_CLASS(kTextRenderingModuleImage, "QuarnEngine", "UICharInfo", UICharInfo, System::ValueType)
    kx.Flags(kTextRecordClassFlags);
    kx.Field("cursorPos", &Self::cursorPos);
    kx.Field("charWidth", &Self::charWidth);
KX_END()

KX_CLASS(kTextRenderingModuleImage, "QuarnEngine", "UILineInfo", UILineInfo, System::ValueType)
    kx.Flags(kTextRecordClassFlags);
    kx.Field("startCharIdx", &Self::startCharIdx);
    kx.Field("height", &Self::height);
    kx.Field("topY", &Self::topY);
    kx.Field("leading", &Self::leading);
KX_END()

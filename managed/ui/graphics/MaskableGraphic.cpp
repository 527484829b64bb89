// QuarnEngine.UI.MaskableGraphic: the base of images and texts.
#include "managed/ui/graphics/UIGraphicsTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

void QuarnEngine::UI::MaskableGraphic::ctor()
{
    Graphic::ctor();
}

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "MaskableGraphic", MaskableGraphic, Graphic)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract);
    kx.Method<&Self::ctor>(".ctor");
KX_END()

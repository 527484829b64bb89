// QuarnEngine.UI.Clipping.
#include "managed/ui/core/Clipping.h"
#include <algorithm>
#include "managed/CoreModule/CoreModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine::UI
{
namespace
{
// Intersects the canvas rects of a list of masks into one clip rectangle. Each mask is asked for
// its canvasRect through a script call, and the boxed result is copied out.
Rect ClippingCanvasRectOf(KavexObject* mask)
{
    KavexMethod* getter = CoreFindDeclaredMethod(KavexObjectGetClass(mask), "get_canvasRect", 0);
    KavexObject* boxed = CoreInvokeOrRaise(getter, mask, nullptr);
    return *static_cast<Rect*>(KavexObjectUnbox(boxed));
}
} // namespace

Rect Clipping::FindCullAndClipWorldRect(ObjectList* rectMaskParents, bool& validRect)
{
    if (!rectMaskParents || rectMaskParents->m_Size == 0)
    {
        validRect = false;
        return Rect::get_zero();
    }
    // The first mask seeds the edges, so a single mask yields its own rect if that has an area.
    const Rect first = ClippingCanvasRectOf(rectMaskParents->get_Item(0));
    float xMin = first.get_xMin(), yMin = first.get_yMin(), xMax = first.get_xMax(), yMax = first.get_yMax();
    for (int32_t i = 1; i < rectMaskParents->m_Size; ++i)
    {
        const Rect r = ClippingCanvasRectOf(rectMaskParents->get_Item(i));
        // The larger minimum and the smaller maximum win: x spans 0 to 100 and 50 to 150 leave 50
        // to 100, stored as x 50 and width 50.
        xMin = std::max(xMin, r.get_xMin());
        yMin = std::max(yMin, r.get_yMin());
        xMax = std::min(xMax, r.get_xMax());
        yMax = std::min(yMax, r.get_yMax());
    }
    // Both axes must keep a positive extent; masks lying apart give a maximum below the minimum.
    validRect = xMax > xMin && yMax > yMin;
    return validRect ? Rect(xMin, yMin, xMax - xMin, yMax - yMin) : Rect::get_zero();
}
} // namespace QuarnEngine::UI

using namespace QuarnEngine::UI;

KX_CLASS(kUIImage, "QuarnEngine.UI", "Clipping", Clipping, KavexObject)
    kx.Flags(kKavexClassPublic | kKavexClassAbstract | kKavexClassSealed);
    kx.StaticMethod<&Clipping::FindCullAndClipWorldRect>("FindCullAndClipWorldRect");
KX_END()

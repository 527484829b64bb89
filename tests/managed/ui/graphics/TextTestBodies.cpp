// Stand-in bodies of the text tests: whether a canvas is pixel perfect, and
// the snap of a point to its pixels, which the tests set per canvas since
// they reach no native canvas setter; and the built-in resources, which the
// tests do not load.
#include <cmath>
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/ui/graphics/TextTestSupport.h"

namespace UITests
{
std::set<const void*>& PixelPerfectCanvases()
{
    static std::set<const void*> canvases;
    return canvases;
}

BuiltinResourceRequest& LastBuiltinResourceRequest()
{
    static BuiltinResourceRequest request;
    return request;
}

namespace
{
bool IsPixelPerfectCanvas(ScriptingObjectPtr canvas)
{
    return canvas && PixelPerfectCanvases().count(Scripting::GetCachedPtrFromScriptingWrapper(canvas)) > 0;
}

bool TestCanvasPixelPerfect(ScriptingObjectPtr self)
{
    return IsPixelPerfectCanvas(self);
}

void TestPixelAdjustPoint(const QuarnEngine::Vector2& point, ScriptingObjectPtr, ScriptingObjectPtr canvas, QuarnEngine::Vector2& result)
{
    result = point;
    if (!IsPixelPerfectCanvas(canvas))
        return;
    const float scale = reinterpret_cast<QuarnEngine::Canvas*>(canvas)->get_scaleFactor();
    result = QuarnEngine::Vector2(std::floor(point.x * scale + 0.5f) / scale, std::floor(point.y * scale + 0.5f) / scale);
}

ScriptingObjectPtr TestGetBuiltinResource(ScriptingObjectPtr type, ScriptingStringPtr name)
{
    BuiltinResourceRequest& request = LastBuiltinResourceRequest();
    request.type = type;
    request.name = Scripting::ScriptingStringToCoreString(name).c_str();
    return request.answer;
}

void RegisterTextTestBodies(void*)
{
    Scripting::AddInternalCall("QuarnEngine.Resources::GetBuiltinResource", reinterpret_cast<const void*>(&TestGetBuiltinResource));
    Scripting::AddInternalCall("QuarnEngine.Canvas::get_pixelPerfect", reinterpret_cast<const void*>(&TestCanvasPixelPerfect));
    Scripting::AddInternalCall("QuarnEngine.RectTransformUtility::PixelAdjustPoint_Injected",
                               reinterpret_cast<const void*>(&TestPixelAdjustPoint));
}
StaticInitCleanupEntry gTextTestBodiesStaticInit(&RegisterTextTestBodies, nullptr, 11);
} // namespace
} // namespace UITests

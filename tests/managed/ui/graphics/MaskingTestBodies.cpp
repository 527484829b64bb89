// Stand-in renderer bodies of the masking tests: clipping is recorded per
// renderer and "moved" is what the test says.
#include <cstdio>
#include "Runtime/Math/Rect.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/ui/graphics/MaskingTestSupport.h"

namespace UITests
{
// Registers native bodies for three CanvasRenderer calls and backs them with two maps keyed by the
// native renderer pointer. The clipping calls write text that a test reads through
// RendererClipping, and the moved query answers from what a test put in RenderersMoved. Both maps
// are function-local statics, so they exist on first use whatever the order of static
// initialisation, and their entries stay until a fixture clears them.
std::map<const void*, std::string>& RendererClipping()
{
    static std::map<const void*, std::string> clipping;
    return clipping;
}

std::map<const void*, bool>& RenderersMoved()
{
    static std::map<const void*, bool> moved;
    return moved;
}

namespace
{
void TestEnableRectClipping(ScriptingObjectPtr self, const Rectf& rect)
{
    char text[96];
    // %g drops trailing zeros, so the rect 0, -20, 30, 40 is kept as "0 -20 30 40".
    snprintf(text, sizeof(text), "%g %g %g %g", rect.x, rect.y, rect.width, rect.height);
    RendererClipping()[Scripting::GetCachedPtrFromScriptingWrapper(self)] = text;
}

void TestDisableRectClipping(ScriptingObjectPtr self)
{
    RendererClipping()[Scripting::GetCachedPtrFromScriptingWrapper(self)] = "off";
}

bool TestHasMoved(ScriptingObjectPtr self)
{
    // Looked up with find, not [], so asking about an unlisted renderer answers false without
    // adding an entry.
    auto found = RenderersMoved().find(Scripting::GetCachedPtrFromScriptingWrapper(self));
    return found != RenderersMoved().end() && found->second;
}

void RegisterMaskingTestBodies(void*)
{
    Scripting::AddInternalCall("QuarnEngine.CanvasRenderer::EnableRectClipping_Injected", reinterpret_cast<const void*>(&TestEnableRectClipping));
    Scripting::AddInternalCall("QuarnEngine.CanvasRenderer::DisableRectClipping", reinterpret_cast<const void*>(&TestDisableRectClipping));
    Scripting::AddInternalCall("QuarnEngine.CanvasRenderer::get_hasMoved", reinterpret_cast<const void*>(&TestHasMoved));
}
StaticInitCleanupEntry gMaskingTestBodiesStaticInit(&RegisterMaskingTestBodies, nullptr, 11);
} // namespace
} // namespace UITests

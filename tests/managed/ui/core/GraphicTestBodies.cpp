// The stand-in engine bodies of the graphic tests: the answers of canvas
// groups, canvases and canvas renderers the tests set, a white texture and a
// screen of their own, since the tests start no renderer.
#include "Modules/UI/ScriptBindings/UIBindings.h"
#include "Runtime/Scripting/ScriptingApi_Kavex.h"
#include "Runtime/Scripting/ScriptingMarshalling.h"
#include "Runtime/Utilities/StaticInitCleanup.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"

namespace UITests
{
namespace
{
// The tests store answers under native objects while the engine calls pass script wrappers, so the
// wrapper is resolved to its native pointer before the lookup. An object without an entry gets the
// fallback.
template <class T>
T AnswerFor(const std::map<const void*, T>& answers, ScriptingObjectPtr self, T otherwise)
{
    auto found = answers.find(Scripting::GetCachedPtrFromScriptingWrapper(self));
    return found == answers.end() ? otherwise : found->second;
}

bool TestGroupBlocks(ScriptingObjectPtr self)
{
    // The effect runs before the answer is read, so it may change the answer for this very
    // question. It must not replace itself while it runs, since that would destroy the function
    // being executed.
    if (GroupBlocksSideEffect())
        GroupBlocksSideEffect()();
    return AnswerFor(GroupAnswersByGroup(), self, GroupAnswers()).blocks;
}
bool TestGroupIgnoresParents(ScriptingObjectPtr self) { return AnswerFor(GroupAnswersByGroup(), self, GroupAnswers()).ignoreParents; }
bool TestGroupInteractable(ScriptingObjectPtr self) { return AnswerFor(GroupAnswersByGroup(), self, GroupAnswers()).interactable; }
void TestResetTrigger(ScriptingObjectPtr, ScriptingStringPtr name)
{
    // Resets and sets go into one log, so a test can check their order as well as their names.
    AnimatorTriggerLog().push_back("reset " + std::string(Scripting::ScriptingStringToCoreString(name).c_str()));
}
void TestSetTrigger(ScriptingObjectPtr, ScriptingStringPtr name)
{
    AnimatorTriggerLog().push_back("set " + std::string(Scripting::ScriptingStringToCoreString(name).c_str()));
}
bool TestHasBoundPlayables(ScriptingObjectPtr self) { return AnswerFor(AnimatorBoundPlayables(), self, false); }
int32_t TestRenderMode(ScriptingObjectPtr self) { return AnswerFor(CanvasRenderModes(), self, 0); }
ScriptingObjectPtr TestWorldCamera(ScriptingObjectPtr self)
{
    // Not done through AnswerFor: a canvas without an entry goes on to the engine's real binding
    // rather than to a fixed fallback. An entry holding null still counts as an answer.
    auto found = CanvasWorldCameras().find(Scripting::GetCachedPtrFromScriptingWrapper(self));
    return found == CanvasWorldCameras().end() ? UIBindings::Canvas_get_worldCamera(self) : found->second;
}
// A renderer without an entry has depth 0, so a test that wants one not yet drawn must store -1.
int32_t TestAbsoluteDepth(ScriptingObjectPtr self) { return AnswerFor(RendererDepths(), self, 0); }
int32_t TestScreenWidth() { return 1334; }
int32_t TestScreenHeight() { return 750; }

void TestSetTexture(ScriptingObjectPtr self, ScriptingObjectPtr texture)
{
    // The texture is only noted under the renderer and not passed on to the engine; a later call
    // for the same renderer replaces the entry.
    RendererTextures()[Scripting::GetCachedPtrFromScriptingWrapper(self)] = reinterpret_cast<QuarnEngine::Texture*>(texture);
}

void RegisterGraphicTestBodies(void*)
{
    // The casts to a plain pointer drop the signatures, so the compiler cannot check a body
    // against its call: parameters and return type must match what the callers of that name
    // expect. The names must match exactly too.
    const std::pair<const char*, const void*> bodies[] = {
        {"QuarnEngine.Texture2D::get_whiteTexture", reinterpret_cast<const void*>(&TestWhiteTexture)},
        {"QuarnEngine.CanvasRenderer::SetTexture", reinterpret_cast<const void*>(&TestSetTexture)},
        {"QuarnEngine.CanvasRenderer::get_absoluteDepth", reinterpret_cast<const void*>(&TestAbsoluteDepth)},
        {"QuarnEngine.Canvas::get_renderMode", reinterpret_cast<const void*>(&TestRenderMode)},
        {"QuarnEngine.Canvas::get_worldCamera", reinterpret_cast<const void*>(&TestWorldCamera)},
        {"QuarnEngine.CanvasGroup::get_blocksRaycasts", reinterpret_cast<const void*>(&TestGroupBlocks)},
        {"QuarnEngine.CanvasGroup::get_ignoreParentGroups", reinterpret_cast<const void*>(&TestGroupIgnoresParents)},
        {"QuarnEngine.CanvasGroup::get_interactable", reinterpret_cast<const void*>(&TestGroupInteractable)},
        {"QuarnEngine.Animator::ResetTriggerString", reinterpret_cast<const void*>(&TestResetTrigger)},
        {"QuarnEngine.Animator::SetTriggerString", reinterpret_cast<const void*>(&TestSetTrigger)},
        {"QuarnEngine.Animator::get_hasBoundPlayables", reinterpret_cast<const void*>(&TestHasBoundPlayables)},
        {"QuarnEngine.Screen::get_width", reinterpret_cast<const void*>(&TestScreenWidth)},
        {"QuarnEngine.Screen::get_height", reinterpret_cast<const void*>(&TestScreenHeight)},
    };
    for (const auto& [name, body] : bodies)
        Scripting::AddInternalCall(name, body);
}
// A static object carries the registration, so the tests get these bodies without calling anything
// themselves.
StaticInitCleanupEntry gGraphicTestBodiesStaticInit(&RegisterGraphicTestBodies, nullptr, 11);
} // namespace

// This map and the ones below are made on first use, so they are ready whatever the order of
// static initialization. Their keys are bare addresses that a later object may get again, which is
// why the fixture clears the answers between tests.
std::map<const void*, GroupAnswers>& GroupAnswersByGroup()
{
    static std::map<const void*, GroupAnswers> answers;
    return answers;
}

// Empty by default, which the group's body checks before calling it.
std::function<void()>& GroupBlocksSideEffect()
{
    static std::function<void()> effect;
    return effect;
}

std::vector<std::string>& AnimatorTriggerLog()
{
    static std::vector<std::string> log;
    return log;
}

std::map<const void*, bool>& AnimatorBoundPlayables()
{
    static std::map<const void*, bool> answers;
    return answers;
}

std::map<const void*, int32_t>& CanvasRenderModes()
{
    static std::map<const void*, int32_t> modes;
    return modes;
}

std::map<const void*, ScriptingObjectPtr>& CanvasWorldCameras()
{
    static std::map<const void*, ScriptingObjectPtr> cameras;
    return cameras;
}

std::map<const void*, int32_t>& RendererDepths()
{
    static std::map<const void*, int32_t> depths;
    return depths;
}

// The values are bare pointers and keep no texture alive.
std::map<const void*, QuarnEngine::Texture*>& RendererTextures()
{
    static std::map<const void*, QuarnEngine::Texture*> textures;
    return textures;
}

ScriptingObjectPtr TestWhiteTexture()
{
    // One wrapper serves the whole run, so tests can compare textures by pointer.
    static KavexObject* white = nullptr;
    if (!white)
    {
        white = KavexObjectNew(gKavexClassSlot<QuarnEngine::Texture2D>);
        // The static pointer is native, so the handle is what keeps the wrapper from being
        // collected.
        KavexGCHandleNew(white, false);
    }
    return white;
}
} // namespace UITests

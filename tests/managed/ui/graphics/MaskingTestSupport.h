#pragma once
// Masks over images on native canvases: base materials with the stencil
// properties, stand-in renderer bodies that record clipping and answer
// whether a renderer moved, and the stencil state of a material.
#include <map>
#include <string>
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/Scripting/ScriptingObjectWrapper.h"
#include "Runtime/Shaders/Material.h"
#include "managed/ui/graphics/StencilMaterial.h"
#include "tests/managed/ui/core/GraphicTestSupport.h"

namespace UITests
{
// The last clipping each renderer was given: "off" or "x y w h".
std::map<const void*, std::string>& RendererClipping();
// Renderers that report having moved.
std::map<const void*, bool>& RenderersMoved();

struct StencilState
{
    int32_t ref, op, compare, readMask, writeMask, colorMask;
    bool operator==(const StencilState&) const = default;
};

class MaskingTest : public GraphicTest
{
protected:
    void TearDown() override
    {
        QuarnEngine::UI::StencilMaterial::ClearAll();
        RendererClipping().clear();
        RenderersMoved().clear();
        GraphicTest::TearDown();
    }

    // A material with the six stencil properties, as the UI shaders have them.
    static QuarnEngine::Material* NewStencilBase(const char* name = "UI Base")
    {
        ::Material* material = CreateMaterialObject(0);
        material->SetName(name);
        for (const char* property : {"_StencilRef", "_StencilOperation", "_StencilCompare", "_StencilReadMask", "_StencilWriteMask", "_ColorWriteMask"})
            material->SetFloat(PropertyIDFromName(property), 0.0f);
        return reinterpret_cast<QuarnEngine::Material*>(Scripting::ScriptingWrapperFor(material));
    }
    static StencilState StateOf(QuarnEngine::Material* material)
    {
        auto* native = static_cast<::Material*>(material->m_CachedPtr);
        auto get = [native](const char* name) { return int32_t(native->GetFloat(PropertyIDFromName(name))); };
        return StencilState{get("_StencilRef"),      get("_StencilOperation"), get("_StencilCompare"),
                            get("_StencilReadMask"), get("_StencilWriteMask"), get("_ColorWriteMask")};
    }
    template <class T>
    T* AddUI(::GameObject& gameObject, const char* className)
    {
        return AddScript<T>(gameObject, QuarnEngine::UI::kUIImage, "QuarnEngine.UI", className);
    }
    static const void* NativeOf(QuarnEngine::Object* object) { return object->m_CachedPtr; }
    static std::string ClippingOf(QuarnEngine::UI::Graphic* graphic)
    {
        auto found = RendererClipping().find(NativeOf(graphic->get_canvasRenderer()));
        return found == RendererClipping().end() ? "" : found->second;
    }
    static void SetAnchoredPosition(::GameObject& gameObject, float x, float y)
    {
        static_cast<::RectTransform*>(gameObject.GetTransformPtr())->SetAnchoredPosition(Vector2f(x, y));
    }
};
} // namespace UITests

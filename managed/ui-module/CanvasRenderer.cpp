// QuarnEngine.CanvasRenderer: the per-element sink of mesh, colour,
// materials, textures, clipping and culling, and the vertex stream
// conversions between UI vertices and per-channel lists.
#include "managed/SharedInternals/InternalCallSite.h"
#include "managed/ui-module/UIModuleTypes.h"
#include "Platform/Kavex/KavexClassBuilder.h"

namespace QuarnEngine
{
namespace
{
template <class T>
using RendererList = System::Collections::Generic::List<T>;

using ChannelSplit = void(RendererList<UIVertex>*, RendererList<Vector3>*, RendererList<Color32>*,
                          RendererList<Vector2>*, RendererList<Vector2>*, RendererList<Vector2>*,
                          RendererList<Vector2>*, RendererList<Vector3>*, RendererList<Vector4>*);
using IndexSplit = void(RendererList<UIVertex>*, RendererList<int32_t>*);
using StreamCreate = void(RendererList<UIVertex>*, RendererList<Vector3>*, RendererList<Color32>*,
                          RendererList<Vector2>*, RendererList<Vector2>*, RendererList<Vector2>*,
                          RendererList<Vector2>*, RendererList<Vector3>*, RendererList<Vector4>*,
                          RendererList<int32_t>*);
} // namespace

#define QUARN_CANVAS_RENDERER_CALL(Signature, name, count) \
    static const KavexInternalCallSite<Signature> site(&gKavexClassSlot<CanvasRenderer>, name, count)

void CanvasRenderer::set_hasPopInstruction(bool value)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, bool), "set_hasPopInstruction", 1);
    site(this, value);
}

int32_t CanvasRenderer::get_materialCount()
{
    QUARN_CANVAS_RENDERER_CALL(int32_t(CanvasRenderer*), "get_materialCount", 0);
    return site(this);
}

void CanvasRenderer::set_materialCount(int32_t value)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, int32_t), "set_materialCount", 1);
    site(this, value);
}

void CanvasRenderer::set_popMaterialCount(int32_t value)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, int32_t), "set_popMaterialCount", 1);
    site(this, value);
}

int32_t CanvasRenderer::get_absoluteDepth()
{
    QUARN_CANVAS_RENDERER_CALL(int32_t(CanvasRenderer*), "get_absoluteDepth", 0);
    return site(this);
}

bool CanvasRenderer::get_hasMoved()
{
    QUARN_CANVAS_RENDERER_CALL(bool(CanvasRenderer*), "get_hasMoved", 0);
    return site(this);
}

bool CanvasRenderer::get_cull()
{
    QUARN_CANVAS_RENDERER_CALL(bool(CanvasRenderer*), "get_cull", 0);
    return site(this);
}

void CanvasRenderer::set_cull(bool value)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, bool), "set_cull", 1);
    site(this, value);
}

void CanvasRenderer::SetColor(Color color)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, Color&), "SetColor_Injected", 1);
    site(this, color);
}

Color CanvasRenderer::GetColor()
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, Color&), "GetColor_Injected", 1);
    Color color;
    site(this, color);
    return color;
}

void CanvasRenderer::EnableRectClipping(Rect rect)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, Rect&), "EnableRectClipping_Injected", 1);
    site(this, rect);
}

void CanvasRenderer::DisableRectClipping()
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*), "DisableRectClipping", 0);
    site(this);
}

void CanvasRenderer::SetMaterial(Material* material, int32_t index)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, Material*, int32_t), "SetMaterial", 2);
    site(this, material, index);
}

void CanvasRenderer::SetMaterial(Material* material, Texture* texture)
{
    const int32_t count = get_materialCount();
    set_materialCount(count > 1 ? count : 1);
    SetMaterial(material, 0);
    SetTexture(texture);
}

void CanvasRenderer::SetPopMaterial(Material* material, int32_t index)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, Material*, int32_t), "SetPopMaterial", 2);
    site(this, material, index);
}

void CanvasRenderer::SetTexture(Texture* texture)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, Texture*), "SetTexture", 1);
    site(this, texture);
}

void CanvasRenderer::SetAlphaTexture(Texture* texture)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, Texture*), "SetAlphaTexture", 1);
    site(this, texture);
}

void CanvasRenderer::SetMesh(Mesh* mesh)
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*, Mesh*), "SetMesh", 1);
    site(this, mesh);
}

void CanvasRenderer::Clear()
{
    QUARN_CANVAS_RENDERER_CALL(void(CanvasRenderer*), "Clear", 0);
    site(this);
}

void CanvasRenderer::SplitUIVertexStreams(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                          List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector2>* uv2S,
                                          List<Vector2>* uv3S, List<Vector3>* normals, List<Vector4>* tangents,
                                          List<int32_t>* indices)
{
    AddUIVertexStream(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
    QUARN_CANVAS_RENDERER_CALL(IndexSplit, "SplitIndicesStreamsInternal", 2);
    site(verts, indices);
}

void CanvasRenderer::AddUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                       List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector2>* uv2S,
                                       List<Vector2>* uv3S, List<Vector3>* normals, List<Vector4>* tangents)
{
    QUARN_CANVAS_RENDERER_CALL(ChannelSplit, "SplitUIVertexStreamsInternal", 9);
    site(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents);
}

void CanvasRenderer::CreateUIVertexStream(List<UIVertex>* verts, List<Vector3>* positions, List<Color32>* colors,
                                          List<Vector2>* uv0S, List<Vector2>* uv1S, List<Vector2>* uv2S,
                                          List<Vector2>* uv3S, List<Vector3>* normals, List<Vector4>* tangents,
                                          List<int32_t>* indices)
{
    QUARN_CANVAS_RENDERER_CALL(StreamCreate, "CreateUIVertexStreamInternal", 10);
    site(verts, positions, colors, uv0S, uv1S, uv2S, uv3S, normals, tangents, indices);
}

#undef QUARN_CANVAS_RENDERER_CALL
} // namespace QuarnEngine

using namespace QuarnEngine;

KX_CLASS(kUIModuleImage, "QuarnEngine", "CanvasRenderer", CanvasRenderer, Component)
    using SetMaterialWithTexture = void (CanvasRenderer::*)(Material*, Texture*);
    kx.Flags(kKavexClassPublic | kKavexClassSealed);
    kx.InternalCall<void(bool)>("set_hasPopInstruction");
    kx.InternalCall<int32_t()>("get_materialCount");
    kx.InternalCall<void(int32_t)>("set_materialCount");
    kx.InternalCall<void(int32_t)>("set_popMaterialCount");
    kx.InternalCall<int32_t()>("get_absoluteDepth");
    kx.InternalCall<bool()>("get_hasMoved");
    kx.InternalCall<bool()>("get_cull");
    kx.InternalCall<void(bool)>("set_cull");
    kx.InternalCall<void(Color&)>("SetColor_Injected");
    kx.InternalCall<void(Color&)>("GetColor_Injected");
    kx.InternalCall<void(Rect&)>("EnableRectClipping_Injected");
    kx.InternalCall<void()>("DisableRectClipping");
    // Before the material-and-texture form of the same name and parameter
    // count, so that a call site looking up "SetMaterial" finds the binding.
    kx.InternalCall<void(Material*, int32_t)>("SetMaterial");
    kx.InternalCall<void(Material*, int32_t)>("SetPopMaterial");
    kx.InternalCall<void(Texture*)>("SetTexture");
    kx.InternalCall<void(Texture*)>("SetAlphaTexture");
    kx.InternalCall<void(Mesh*)>("SetMesh");
    kx.InternalCall<void()>("Clear");
    kx.StaticInternalCall<ChannelSplit>("SplitUIVertexStreamsInternal");
    kx.StaticInternalCall<IndexSplit>("SplitIndicesStreamsInternal");
    kx.StaticInternalCall<StreamCreate>("CreateUIVertexStreamInternal");
    kx.Method<&Self::SetColor>("SetColor");
    kx.Method<&Self::GetColor>("GetColor");
    kx.Method<&Self::EnableRectClipping>("EnableRectClipping");
    kx.Method<static_cast<SetMaterialWithTexture>(&Self::SetMaterial)>("SetMaterial");
    kx.StaticMethod<&Self::SplitUIVertexStreams>("SplitUIVertexStreams");
    kx.StaticMethod<&Self::AddUIVertexStream>("AddUIVertexStream");
    kx.StaticMethod<&Self::CreateUIVertexStream>("CreateUIVertexStream");
KX_END()

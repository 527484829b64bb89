#pragma once
// The renderer part every node starts with, inline for builders that fill
// many nodes of one renderer class and know how to read its layer without a
// virtual call.
#include "Runtime/Graphics/RenderNode.h"

// The renderer's transform, as every renderer node carries it.
inline void WriteRenderNodeTransform(const RendererTransformInfo& transform, RenderNode& node)
{
    node.worldMatrix = transform.worldMatrix;
    node.previousWorldMatrix = transform.previousWorldMatrix;
    node.worldAABB = transform.worldAABB;
    node.localAABB = transform.localAABB;
    node.transformType = transform.transformType;
    node.transformChangeFrame = transform.transformChangeFrame;
}

inline void FillRenderNodeCommonWithLayer(const BaseRenderer& renderer, uint32_t lodFade, int32_t layer, RenderNode& node)
{
    node.meshValue = 0;
    node.sortDistanceBias = 0;
    node.lodMask = 0;
    node.lightProbeProxyVolumeIndex = -1;
    node.lightProbeProxyVolumeSecond = 0;
    node.reflectionProbeAnchorIndex = -1;
    node.nodeFlags = 0;
    node.nodeValue = 0;

    WriteRenderNodeTransform(renderer.GetTransformInfo(), node);
    const RendererData& data = renderer.GetRendererData();
    static_cast<RendererData&>(node.rendererData) = data;
    node.renderingLayerMask = data.renderingLayerMask;

    node.nodeKind = kRenderNodeKindRenderer;
    node.lodFade = static_cast<uint16_t>(lodFade & 0xffffu);
    node.lodFadeMode = static_cast<uint8_t>((lodFade >> 16) & 0xffu);
    node.layer = layer;
    node.baseRenderer = &renderer;
}

#pragma once
// The light views of the set-up job: the cascades of a directional light,
// the six faces of a point light, the frustum of a spot light. Internal to
// the shadow map set-up; any thread, writing only into the header.
struct ShadowMapJobHeader;
struct Matrix4x4f;
struct MinMaxAABB;

// Texture space of the map: clip x, y and z scaled by 0.5 and offset by 0.5,
// z negated first on devices with reversed depth.
Matrix4x4f MakeShadowTextureMatrix(const Matrix4x4f& projection, const Matrix4x4f& view, bool reversedDepth);
// Cascades laid out in the map's atlas, fitted to focusBounds (the casters
// that may shadow the view), each placed in its tile.
void ComputeDirectionalCascades(ShadowMapJobHeader& header, const MinMaxAABB& focusBounds);
void ComputePointLightFaces(ShadowMapJobHeader& header);
void ComputeSpotLightSplit(ShadowMapJobHeader& header);

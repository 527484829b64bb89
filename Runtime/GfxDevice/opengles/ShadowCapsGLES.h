#pragma once
// What shadow maps can be on this GL ES context, asked of the driver: the
// shared capabilities the shadow code reads (depth textures, shadows at all,
// depth comparison, depth cube maps, the largest render texture) and the
// render and sample support of the depth and shadow-map formats.
class ApiGLES;
struct GraphicsCaps;

// Leaves the capabilities as they are when the context lacks the calls to ask.
void ProbeShadowCapsGLES(ApiGLES& api, GraphicsCaps& caps);

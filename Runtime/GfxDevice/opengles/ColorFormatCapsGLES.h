#pragma once
// Which half and float colour formats this GL ES context renders to, asked
// of the driver: the HDR camera targets, light buffers and G-buffer targets
// are made in these, and GL ES 3 renders to them only with the float colour
// buffer extensions, which drivers advertise unevenly. The render support
// of each format (and the HDR default format) follows a real framebuffer.
class ApiGLES;
struct GraphicsCaps;

// A format that can be sampled takes the render bit when a texture of it
// completes a framebuffer and loses it (with blending, read-back and
// multisampling) when it does not; a clamped context only loses support.
// Leaves the capabilities as they are when the context lacks the calls to ask.
void ProbeColorFormatCapsGLES(ApiGLES& api, GraphicsCaps& caps);

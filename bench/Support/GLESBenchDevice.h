#pragma once
// The OpenGL ES device of the benchmarks: one device on a surfaceless
// context of Mesa's software rasteriser, made on first use and kept for the
// run; null without a driver.
class GfxDeviceGLES;

GfxDeviceGLES* GetGLESBenchDevice();

#pragma once
// The format capabilities of the null device: the GraphicsFormats of the
// uncompressed texture formats it converts (TextureFormat 1, 3, 4, 5, 7, 9,
// 13-20, 22, 62, 63, both colour-space columns) support every usage, all
// others none; no compatible formats; default colour format 8 (4 in linear
// space); 16384 for 2D and cube textures, 2048 for 3D textures and layers;
// 3D textures, texture arrays and cube arrays.
struct GraphicsCaps;

void FillNullDeviceFormatCaps(GraphicsCaps& caps);

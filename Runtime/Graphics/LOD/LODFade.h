#pragma once
// The packed LOD fade word of one renderer for one camera: the low 16 bits a
// fade fraction, bits 16-17 how it fades (1 fading on its own, 2 the coarser
// and 3 the finer side of a cross-fade, as seen from the renderer's LODs).
#include <cstdint>

// rendererLODMask: the LODs of its group that list the renderer; activeLODMask
// and fade: what the camera chose for the group. Fades that are NaN or outside
// 0..1 saturate before they are scaled to 16 bits.
uint32_t CalculateLODFade(uint8_t rendererLODMask, uint8_t activeLODMask, float fade);

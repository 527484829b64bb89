#pragma once
// How the ribbon of a line or trail looks: width along the line (a curve over
// the normalised position 0..1 times a multiplier), colour along it, rounding
// of corners and caps, which way the ribbon faces, texture mapping, shadow
// bias and whether vertices carry lighting data. Shared copy-on-write between
// the owning renderer and the geometry jobs that read it: every writer takes
// its own copy first with Unshare.
#include <cstdint>
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Utilities/ThreadSharedObject.h"

enum LineAlignment : int32_t
{
    kLineAlignmentView = 0,
    // The ribbon faces along the owning transform's Z axis.
    kLineAlignmentLocal = 1,
};

enum LineTextureMode : int32_t
{
    kLineTextureStretch = 0,
    kLineTextureTile = 1,
    kLineTextureDistributePerSegment = 2,
    kLineTextureRepeatPerSegment = 3,
};

constexpr int32_t kLineMaxRoundingVertices = 90;

struct LineParameters : ThreadSharedObject
{
    // One reference, the defaults of Reset.
    explicit LineParameters(MemLabelId label);
    // A private copy (curve keys copied) with one reference.
    LineParameters(MemLabelId label, const LineParameters& other);

    // Width 1 over the whole line (one key (0, 1)), white, no rounding, view
    // aligned, stretched texture, shadow bias 0.5, no lighting data.
    void Reset();
    // Multiplier and shadow bias not above 0 (NaN too) become 0; corner and
    // cap counts are clamped to 0..90.
    void Validate();

    // The record itself when this is its only holder, else a private copy; the
    // caller's reference moves to the copy.
    LineParameters* Unshare();

    static const char* GetTypeString() { return "LineParameters"; }
    // In LineParametersTransfer.h: readers of the renderers that store it include it.
    template <class TransferFunction>
    void Transfer(TransferFunction& transfer);

    float widthMultiplier = 1.0f;
    AnimationCurveTpl<float> widthCurve;
    Gradient colorGradient;
    int32_t numCornerVertices = 0;
    int32_t numCapVertices = 0;
    int32_t alignment = kLineAlignmentView;
    int32_t textureMode = kLineTextureStretch;
    float shadowBias = 0.5f;
    bool generateLightingData = false;
};

// Compatibility forms of Unshare used by the renderers.
LineParameters* UnshareLineParameters(LineParameters* parameters);
// Unshares, then sets the first key's value to width / multiplier; a curve
// without keys gets one at time 0.
void SetLineStartWidth(LineParameters*& parameters, float width);
// Unshares; with more than one key sets the last one's value to width /
// multiplier, otherwise adds a key at time 1.
void SetLineEndWidth(LineParameters*& parameters, float width);

// Version 1 stored two widths: the multiplier becomes the larger one when it
// exceeds 1 (else 1) and the curve two keys at 0 and 1 relative to it.
void ApplyLegacyLineWidths(LineParameters& parameters, float startWidth, float endWidth);
// Older data kept 2 to 8 colours spread evenly over the line: as many colour
// and alpha keys at i / (count - 1), bytes divided by 255.
void ApplyLegacyLineColors(LineParameters& parameters, const ColorRGBA* colors, int count);

#pragma once
// The fixed text edits that adapt one GLSL program text to the running
// driver: the text split into its stages, version lines and switch
// defines rewritten, the instancing array size written in place, and the
// clip distances the vertex stage writes. Edits that keep the length work
// in place, so recorded positions stay valid.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

enum GlslStageGLES : int32_t
{
    kGlslStageVertex = 0,
    kGlslStageFragment,
    kGlslStageGeometry,
    kGlslStageHull,
    kGlslStageDomain,
    kGlslStageCount,
};

// The "#ifdef VERTEX" ... "#ifdef DOMAIN" blocks, each after the text
// outside every block (a block of fewer than 3 characters stands alone),
// trimmed of blanks, new lines and tabs.
void SplitGlslStages(const char* text, core::string (&stages)[kGlslStageCount]);

// "QUARN_RUNTIME_INSTANCING_ARRAY_SIZE": the macro's own test and
// definition are its first two occurrences; true when the stage names it
// at all, with the positions of the later ones.
constexpr size_t kGlslInstancingMacroLength = 35;
bool FindGlslInstancingMacros(const core::string& stage, dynamic_array<uint32_t>& positions);
// The size as "%d" padded with blanks to the macro's length, written over each position.
void WriteGlslInstancingArraySize(core::string& stage, const dynamic_array<uint32_t>& positions, int32_t arraySize);

// Turns the last character of the first occurrence of the define line into
// `value`; false when the line is not there.
bool SwitchGlslDefine(core::string& text, const char* line, char value);
// "#version 300 es" takes the context's digits ("310 es" on 3.1);
// "#version 100" and texts without a version line stay.
void PatchGlslVersionLine(core::string& text, int32_t major, int32_t minor);
// Removes the "#extension" line naming the extension (up to its new line).
void RemoveGlslExtensionLine(core::string& text, const char* extension);
// The fragment stage's precision test always takes its high-precision branch.
void ForceGlslHighFragmentPrecision(core::string& text);
// The OR of the numbers after each "HLSLcc_ClipDistances_".
uint32_t ReadGlslClipDistanceMask(const core::string& vertex);

// The engine's vertex attribute names, searched in this order, and the
// vertex channel each feeds.
struct GlslVertexAttributeGLES
{
    const char* name;
    int32_t channel;
};
constexpr int32_t kGlslVertexAttributeCount = 30;
extern const GlslVertexAttributeGLES kGlslVertexAttributes[kGlslVertexAttributeCount];

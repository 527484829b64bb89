/*
 * Copies a draw context field by field for construction and assignment, so new fields must be
 * added here.
 */
#include "Runtime/Shaders/ShaderImpl/ShaderPassContext.h"

void ShaderPassContext::CopyFrom(const ShaderPassContext& other)
{
    if (&other == this)
        return;
    leadingWord = other.leadingWord;
    keywords = other.keywords;
    properties.CopyFrom(other.properties);
    stencilStateEnabled = other.stencilStateEnabled;
}

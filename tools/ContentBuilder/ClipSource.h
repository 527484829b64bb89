#pragma once
// An AnimationClip source's curves, events and settings: the "clip" member
// beside its fields. The builder fills the clip through its own operations;
// a clip for the Animator gets its compiled clip built before it is written.
#include <string>
#include "tools/ContentBuilder/JsonSource.h"

class AnimationClip;
class ReferenceResolver;

// Fields a clip with a "clip" member takes from it, not from its source.
bool IsClipSourceField(const std::string& name);

// False with the source's file and line: unknown members, values of the
// wrong kind or out of range, unknown classes, keys out of time order,
// references to missing objects.
bool BuildClipSource(AnimationClip& clip, const JsonValue& source, const std::string& fileName, ReferenceResolver& resolver, ContentError& error);

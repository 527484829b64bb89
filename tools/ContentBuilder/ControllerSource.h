#pragma once
// An AnimatorController source's "controller" member: its parameters with
// their defaults, and its layers, each a state machine of states that play
// clips, with transitions under conditions and a default state. The builder
// compiles it into the controller's constant (ids are CRC-32 hashes of the
// names, their texts go to the controller's string table) and lists the
// clips it plays.
#include <string>
#include "tools/ContentBuilder/JsonSource.h"

class AnimatorController;
class ReferenceResolver;

// Fields a controller with a "controller" member takes from it, not from its source.
bool IsControllerSourceField(const std::string& name);

// False with the source's file and line: unknown members, values of the
// wrong kind, a duplicate parameter, layer or state name, a transition to
// an unknown state, a condition on an unknown parameter, a clip reference
// to no clip of the bundle.
bool BuildControllerSource(AnimatorController& controller, const JsonValue& source, const std::string& fileName, ReferenceResolver& resolver,
                           ContentError& error);

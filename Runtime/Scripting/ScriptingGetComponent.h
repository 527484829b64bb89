#pragma once
// The search behind the script-facing component queries (GetComponent,
// GetComponentInChildren, GetComponentInParent, GetComponents and their
// list-filling forms): a managed System.Type names an engine class, a script
// class or an interface; the search walks a game object, its children or its
// parents and hands back managed wrappers.
#include <cstdint>
#include "Runtime/Scripting/ScriptingTypes_Kavex.h"
#include "Runtime/Utilities/dynamic_array.h"

class Component;
class GameObject;
struct Type;

enum ScriptingComponentSearchDirection : int32_t
{
    kSearchChildren = 0,
    kSearchParents = 1,
};

// The query record the bindings fill.
struct ScriptingGetComponentsArgs
{
    GameObject* gameObject = nullptr;
    ScriptingObjectPtr type = nullptr; // a System.Type; null is an error
    ScriptingObjectPtr resultList = nullptr; // a List`1 to fill, or null for an array
    bool recursive = false;
    bool single = false;
    bool includeInactive = false;
    int32_t direction = kSearchChildren;
    bool useSearchType = false; // array of the searched class, else of Component
    bool reserved0 = false; // set by the bindings, read by nothing here
    bool reserved1 = false;
};

// A single search of the game object alone (the walk GetComponent does).
ScriptingGetComponentsArgs MakeSingleObjectQuery(GameObject& gameObject, ScriptingObjectPtr type);

enum ScriptingComponentFilterKind : int32_t
{
    kFilterEngineType = 0,
    kFilterScriptClass = 1,
    kFilterInterface = 2,
};

// What a component must be to match, derived once per query from the class.
struct ScriptingComponentFilter
{
    int32_t kind = kFilterEngineType;
    const Type* engineType = nullptr; // kind 0
    ScriptingClassPtr klass = nullptr;

    bool Matches(uint32_t runtimeTypeIndex, Component& component) const;
};

// Kind 0 when the class's user-data word holds an engine type, else 2 for an
// interface, else 1.
ScriptingComponentFilter MakeScriptingComponentFilter(ScriptingClassPtr klass);

// Single: the match's wrapper or null. Multiple: a managed array, or null
// after filling the given list. Failures land in *exception and give null.
ScriptingObjectPtr ScriptingGetComponentsOfType(const ScriptingGetComponentsArgs& args, ScriptingExceptionPtr* exception);
// The same, raising the failure into the calling managed code.
ScriptingObjectPtr ScriptingGetComponentsOfTypeOrRaise(const ScriptingGetComponentsArgs& args);
// Engine types: the first component of the type by one scan, with its cached
// (or a new) wrapper. Other kinds: the general single search on the object.
ScriptingObjectPtr ScriptingGetComponentFastPath(GameObject& gameObject, ScriptingObjectPtr type);
// GetComponents(type, list) of the game object alone, inactive ones
// included: the general search's list, with an engine type from the fast
// path's cache answered by one scan. Failures are raised.
void ScriptingFillComponentListOfObject(GameObject& gameObject, ScriptingObjectPtr type, ScriptingObjectPtr list);
// Empties the fast path's cache of engine types by System.Type.
void ResetScriptingGetComponentCacheForTests();

// Fills a managed List`1 in place with the matches' wrappers: storage grown
// when short (or replaced when missing or not the list's own), surplus
// elements nulled, size set, version raised. A list that is not a List`1 of
// a class the wrappers of `klass` can be stored as gives an ArgumentException
// in *exception and false.
bool ScriptingFillComponentList(ScriptingObjectPtr list, ScriptingClassPtr klass, const dynamic_array<Component*>& matches,
                                ScriptingExceptionPtr* exception);

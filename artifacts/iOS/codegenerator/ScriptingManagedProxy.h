/*
 * Turns one row of a proxy list into one struct made only of static members, so a proxy is a named
 * scope shared by the whole program and not something to create objects of. Four declaring macros
 * cover plain, generic, nested and field-caching types; they differ in how they build names and
 * then share one member block. The storage and the functions are only declared here. The matching
 * definition macros must build exactly the same struct name from the same row, or the definitions
 * will not belong to any declared proxy.
 */
#pragma once
// The shape of a managed class proxy, expanded from the proxy lists of
// ScriptingManagedProxies<N>.h. Each proxy is a struct in ::Scripting under
// its type's namespace ("::Scripting::QuarnEngine::GUIStyleProxy") with its
// lookup constants, its own static storage and its three functions. Readers
// use s_Class and the cached fields' offset; null and -1 mean not available.
#include <cstdint>
#include "Runtime/Scripting/ScriptingGCHandle.h"
#include "Runtime/Scripting/ScriptingManagedProxySupport.h"

// The fields cached by the two field-caching proxies, by short name.
#define QUARN_PROXY_FIELDS_GUIContent(X, Proxy) X(Proxy, Text) X(Proxy, Image) X(Proxy, Tooltip)
// The suffix after QUARN_PROXY_FIELDS_ must equal the type name in the list row, because the field
// macros find this list by pasting that name. X is applied once per field and Proxy is passed
// through untouched, so it may be empty.
#define QUARN_PROXY_FIELDS_Object(X, Proxy) X(Proxy, CachedPtr)

// The module argument must already be a string literal, since it is joined to its neighbours:
// "TextRendering" gives "QuarnEngine.TextRenderingModule.dll". The constants need no definition
// elsewhere, but s_Class, s_ArrayHandle and the three functions each need exactly one, in a single
// unit.
#define QUARN_PROXY_MEMBERS(module, nameSpace, typeName, qualifiedName, elementSize)      \
    static constexpr const char* kQualifiedName = qualifiedName;                          \
    static constexpr const char* kAssembly = "QuarnEngine." module "Module.dll";          \
    static constexpr const char* kNamespace = nameSpace;                                  \
    static constexpr const char* kTypeName = typeName;                                    \
    static constexpr int32_t kElementSize = elementSize;                                  \
    static ScriptingClassPtr s_Class;                                                     \
    static ScriptingGCHandle s_ArrayHandle;                                               \
    static void RegisterProxy();                                                          \
    static void InitializeProxy();                                                        \
    static void CleanupProxy();

// Proxy is ignored because the declaration already stands inside the struct, so the list is
// expanded with an empty argument there: X(, Text) becomes a static member s_Text.
#define QUARN_DECLARE_PROXY_FIELD(Proxy, name) static ScriptingManagedProxyField s_##name;

// The type is both pasted and turned into text: GUIStyle gives the struct GUIStyleProxy and the
// lookup name "GUIStyle". The managed namespace is a separate string argument, so it need not
// match the C++ one.
#define QUARN_DECLARE_PROXY(module, cppNamespace, nameSpace, type, elementSize)                                  \
    namespace Scripting::cppNamespace                                                                            \
    {                                                                                                            \
    struct type##Proxy                                                                                           \
    {                                                                                                            \
        QUARN_PROXY_MEMBERS(#module, nameSpace, #type, "::Scripting::" #cppNamespace "::" #type "Proxy",        \
                            elementSize)                                                                         \
    };                                                                                                           \
    }

// A C++ name cannot hold the backtick of a managed generic name, so the two are built apart: a
// type List with arity 1 gives the struct List_1Proxy but looks up "List`1".
#define QUARN_DECLARE_GENERIC_PROXY(module, cppNamespace, nameSpace, type, arity, elementSize)                   \
    namespace Scripting::cppNamespace                                                                            \
    {                                                                                                            \
    struct type##_##arity##Proxy                                                                                 \
    {                                                                                                            \
        QUARN_PROXY_MEMBERS(#module, nameSpace, #type "`" #arity,                                               \
                            "::Scripting::" #cppNamespace "::" #type "_" #arity "Proxy", elementSize)            \
    };                                                                                                           \
    }

// Nested types are looked up by their simple name in the empty namespace.
#define QUARN_DECLARE_NESTED_PROXY(module, cppNamespace, outer, type, elementSize)                               \
    namespace Scripting::cppNamespace::outer                                                                     \
    {                                                                                                            \
    struct type##Proxy                                                                                           \
    {                                                                                                            \
        QUARN_PROXY_MEMBERS(#module, "", #type,                                                                  \
                            "::Scripting::" #cppNamespace "::" #outer "::" #type "Proxy", elementSize)           \
    };                                                                                                           \
    }

// Works only for a type that has its own QUARN_PROXY_FIELDS_ list; for another type the pasted
// name is no macro and the struct does not compile. The cached fields follow the common members.
#define QUARN_DECLARE_FIELD_PROXY(module, cppNamespace, nameSpace, type, elementSize)                            \
    namespace Scripting::cppNamespace                                                                            \
    {                                                                                                            \
    struct type##Proxy                                                                                           \
    {                                                                                                            \
        QUARN_PROXY_MEMBERS(#module, nameSpace, #type, "::Scripting::" #cppNamespace "::" #type "Proxy",        \
                            elementSize)                                                                         \
        QUARN_PROXY_FIELDS_##type(QUARN_DECLARE_PROXY_FIELD, )                                                   \
    };                                                                                                           \
    }

// Counts the rows of a list at compile time: 0 followed by a list of three rows reads 0 +1 +1 +1,
// which is 3. It is variadic because generic rows have six arguments and the others five.
#define QUARN_COUNT_PROXY(...) +1

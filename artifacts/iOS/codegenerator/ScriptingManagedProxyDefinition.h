/*
 * Control runs from a start-up entry to RegisterManagedProxyEntry, on to the proxy's
 * RegisterProxy, and from there into the registry, which receives the addresses of InitializeProxy
 * and CleanupProxy. Registering looks up no class; that happens when InitializeProxy is called. A
 * list is expanded once with the defining macros and again with the entry macros, so both sets
 * accept the same arguments. The definitions are ordinary, not inline, so expanding one row in two
 * units would define its symbols twice.
 */
#pragma once
// Expands the proxy lists into each proxy's storage, its three functions and
// its start-up entry. Included only by the proxy units.
#include "artifacts/iOS/codegenerator/ScriptingManagedProxy.h"
#include "Runtime/Utilities/StaticInitCleanup.h"

// One function is instantiated per proxy, which gives each entry its own address. The pointer
// argument is ignored; the proxy is known from the template argument alone.
template <class Proxy>
void RegisterManagedProxyEntry(void*)
{
    Proxy::RegisterProxy();
}

// Proxy must be written without a leading "::", because "ScriptingClassPtr ::Scripting" would be
// read as one qualified name. Expand this at global scope. The function bodies are in class scope,
// so the constants and statics need no prefix there.
#define QUARN_DEFINE_PROXY_STORAGE(Proxy)                                                                       \
    ScriptingClassPtr Proxy::s_Class = nullptr;                                                                 \
    ScriptingGCHandle Proxy::s_ArrayHandle;                                                                     \
    void Proxy::RegisterProxy()                                                                                 \
    {                                                                                                           \
        ::GetScriptingManagedProxyRegistry()->Add(kQualifiedName, &InitializeProxy, &CleanupProxy);             \
    }

// Nothing here depends on whether the class was found, so unlike the field-caching form there is
// no check of s_Class after the lookup.
#define QUARN_DEFINE_PLAIN_PROXY(Proxy)                                                                         \
    QUARN_DEFINE_PROXY_STORAGE(Proxy)                                                                           \
    void Proxy::InitializeProxy()                                                                               \
    {                                                                                                           \
        ::InitializeScriptingManagedProxy(kAssembly, kNamespace, kTypeName, kElementSize, s_Class, s_ArrayHandle); \
    }                                                                                                           \
    void Proxy::CleanupProxy() { ::CleanupScriptingManagedProxy(s_Class, s_ArrayHandle); }

// The module, managed namespace and element size go unused, as the struct's constants already hold
// them; they are accepted so that the declaring row fits unchanged.
#define QUARN_DEFINE_PROXY(module, cppNamespace, nameSpace, type, elementSize) \
    QUARN_DEFINE_PLAIN_PROXY(Scripting::cppNamespace::type##Proxy)
// The pasted name must stay in step with the declaring macro: type List and arity 1 must give
// List_1Proxy in both.
#define QUARN_DEFINE_GENERIC_PROXY(module, cppNamespace, nameSpace, type, arity, elementSize) \
    QUARN_DEFINE_PLAIN_PROXY(Scripting::cppNamespace::type##_##arity##Proxy)
// The outer type becomes a namespace here. It does not clash with the outer type's own proxy,
// whose struct name ends in Proxy.
#define QUARN_DEFINE_NESTED_PROXY(module, cppNamespace, outer, type, elementSize) \
    QUARN_DEFINE_PLAIN_PROXY(Scripting::cppNamespace::outer::type##Proxy)

// The initialiser is positional, so it depends on the member order of ScriptingManagedProxyField.
// The field starts at -1, meaning not available, and its lookup name is the short name as text,
// such as "Text".
#define QUARN_DEFINE_PROXY_FIELD(Proxy, name) ScriptingManagedProxyField Proxy::s_##name = {-1, #name, nullptr};
// Expanded inside InitializeProxy, after the return for a null s_Class, so a field is never looked
// up on a missing class; it then keeps the values it had.
#define QUARN_INITIALIZE_PROXY_FIELD(Proxy, name) ::InitializeScriptingManagedProxyField(s_Class, s_##name);
// Runs after the class clean-up and without a check of s_Class, so it also receives fields that
// were never resolved and still hold their starting values.
#define QUARN_CLEANUP_PROXY_FIELD(Proxy, name) ::CleanupScriptingManagedProxyField(s_##name);

// The proxy's fields are resolved in order once its class is found.
#define QUARN_DEFINE_FIELD_PROXY(module, cppNamespace, nameSpace, type, elementSize)                           \
    QUARN_DEFINE_PROXY_STORAGE(Scripting::cppNamespace::type##Proxy)                                         \
    QUARN_PROXY_FIELDS_##type(QUARN_DEFINE_PROXY_FIELD, Scripting::cppNamespace::type##Proxy)                                         \
    void Scripting::cppNamespace::type##Proxy::InitializeProxy()                                             \
    {                                                                                                          \
        ::InitializeScriptingManagedProxy(kAssembly, kNamespace, kTypeName, kElementSize, s_Class, s_ArrayHandle); \
        if (!s_Class)                                                                                          \
            return;                                                                                            \
        QUARN_PROXY_FIELDS_##type(QUARN_INITIALIZE_PROXY_FIELD, )                                                \
    }                                                                                                          \
    void Scripting::cppNamespace::type##Proxy::CleanupProxy()                                                \
    {                                                                                                          \
        ::CleanupScriptingManagedProxy(s_Class, s_ArrayHandle);                                                \
        QUARN_PROXY_FIELDS_##type(QUARN_CLEANUP_PROXY_FIELD, )                                                   \
    }

// Gives one braced row with its trailing comma, so a list expands straight into an array
// initialiser. The row holds a function address, not a call, so building the array registers
// nothing by itself.
#define QUARN_PROXY_ENTRY(module, cppNamespace, nameSpace, type, elementSize) \
    {&RegisterManagedProxyEntry<Scripting::cppNamespace::type##Proxy>, nullptr, 0},
// Uses the same pasted name as the generic declaration, arity included, so two arities of one type
// get separate entries.
#define QUARN_GENERIC_PROXY_ENTRY(module, cppNamespace, nameSpace, type, arity, elementSize) \
    {&RegisterManagedProxyEntry<Scripting::cppNamespace::type##_##arity##Proxy>, nullptr, 0},
#define QUARN_NESTED_PROXY_ENTRY(module, cppNamespace, outer, type, elementSize) \
    {&RegisterManagedProxyEntry<Scripting::cppNamespace::outer::type##Proxy>, nullptr, 0},

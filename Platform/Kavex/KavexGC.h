#pragma once
// Inside the runtime: the collector's allocation entry points. Only the
// runtime's own units see the collector's header.
#include <cstddef>

// Starts the collector once, on the main thread; false when it cannot start.
bool KavexGCStart();
bool KavexGCIsStarted();
// Zeroed, traced memory.
void* KavexGCAllocate(size_t size);
// Zeroed memory the collector never scans (strings, primitive arrays, plain boxes).
void* KavexGCAllocateAtomic(size_t size);
// Zeroed, traced memory that is never collected: a root until freed.
void* KavexGCAllocateUncollectable(size_t size);
void KavexGCFree(void* memory);
// Registers the main thread's managed thread record (domain start).
void KavexGCAttachMainThread();
struct KavexClass;
struct KavexObject;
// Whether the class or a base declares an instance Finalize without parameters.
bool KavexClassHasFinalizer(KavexClass* klass);
// Queues the object's finalizer with the collector (at allocation).
void KavexRegisterFinalizer(KavexObject* object);
// Frees every GC handle (domain shutdown).
void KavexGCHandlesReset();

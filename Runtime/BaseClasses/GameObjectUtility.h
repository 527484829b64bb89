#pragma once
// Shared queries over game objects, their components and their transform
// hierarchies, and the texts by which messages name an object.
#include <cstdint>
#include "Runtime/Containers/CoreString.h"
#include "Runtime/Utilities/dynamic_array.h"

class Component;
class GameObject;
class MessageIdentifier;
class Object;
class Transform;
struct MessageData;
struct Type;

// Flag bit 0 of GetComponentsInChildren: inactive game objects count too.
constexpr uint32_t kComponentsIncludeInactive = 1;

Component* GetComponentInParent(const GameObject& gameObject, const Type* type);
void GetComponentsInChildren(const GameObject& gameObject, uint32_t flags, const Type* type, dynamic_array<Component*>& out);
// For the script component class: the first script component (in list order)
// whose script class is the script's class or derives from it; null without a
// script or when the script has no class. For any other class: the first
// component deriving from it.
Component* FindComponentByTypeAndScript(const GameObject& gameObject, const Type* type, const Object* script);
Transform* GetTransformOfObject(Object* object);

// The camera class lives outside the object model; it tells the query which
// type its components have and whether one is enabled. Without it there is no
// main camera.
using CameraEnabledQuery = bool (*)(const Component& camera);
void SetMainCameraClass(const Type* cameraType, CameraEnabledQuery isEnabled);
void ResetMainCameraClassForTests();
Component* FindMainCamera();

void SendMessageToActiveGameObjects(const MessageIdentifier& message, MessageData& data);
void ResetAndAwakeObject(Object& object);

core::string GetObjectDescription(const Object* object);
core::string GetHierarchyPath(const Object* object);
core::string GetHierarchyPathDescription(const Object* object);

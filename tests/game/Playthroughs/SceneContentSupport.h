#pragma once
// Reading a scene's readable source for pixel tests: its objects by id and
// by game object name and class, their fields and positions, and where the
// scene's camera sees a point on the player's headless screen.
#include <cmath>
#include <cstdint>
#include <string>
#include "tools/ContentBuilder/JsonSource.h"

namespace SceneContent
{
// The player's headless screen.
constexpr int kScreenWidth = 1334;
constexpr int kScreenHeight = 750;

struct ScenePoint
{
    double x = 0.0, y = 0.0, z = 0.0;
};

// The scene's source file of game/content in the source tree.
inline bool ReadSceneSource(const std::string& source, const std::string& file, JsonValue& scene, std::string& error)
{
    ContentError readError;
    if (ReadJsonSource(source + "/game/content/" + file, file, scene, readError))
        return true;
    error = readError.ToString();
    return false;
}

inline const JsonValue* SceneObject(const JsonValue& scene, int64_t id)
{
    for (const JsonValue& object : scene.items)
    {
        const JsonValue* objectId = object.Find("id");
        if (objectId && objectId->isInteger && static_cast<int64_t>(objectId->unsignedValue) == id)
            return &object;
    }
    return nullptr;
}

inline const JsonValue* Fields(const JsonValue* object)
{
    return object ? object->Find("fields") : nullptr;
}

// The component of the named game object whose class is given.
inline const JsonValue* ComponentOf(const JsonValue& scene, const std::string& name, const std::string& className)
{
    for (const JsonValue& object : scene.items)
    {
        const JsonValue* fields = object.Find("fields");
        const JsonValue* objectName = fields ? fields->Find("m_Name") : nullptr;
        const JsonValue* components = fields ? fields->Find("m_Component") : nullptr;
        if (!objectName || objectName->text != name || !components)
            continue;
        for (const JsonValue& entry : components->items)
        {
            const JsonValue* ref = entry.Find("component") ? entry.Find("component")->Find("ref") : nullptr;
            const JsonValue* component = ref ? SceneObject(scene, static_cast<int64_t>(ref->unsignedValue)) : nullptr;
            if (component && component->Find("class") && component->Find("class")->text == className)
                return component;
        }
    }
    return nullptr;
}

inline double Number(const JsonValue* fields, const char* name, const char* member, double fallback)
{
    const JsonValue* value = fields ? fields->Find(name) : nullptr;
    if (value && member)
        value = value->Find(member);
    return value ? value->real : fallback;
}

inline ScenePoint LocalPosition(const JsonValue* transform)
{
    const JsonValue* fields = Fields(transform);
    return {Number(fields, "m_LocalPosition", "x", 0.0), Number(fields, "m_LocalPosition", "y", 0.0), Number(fields, "m_LocalPosition", "z", 0.0)};
}

// The screen position (pixels from the top left) where an unrotated camera
// at eye with the vertical field of view (degrees) sees the point.
inline void ProjectToScreen(const ScenePoint& at, const ScenePoint& eye, double fieldOfView, double& x, double& y)
{
    const double tangent = std::tan(fieldOfView * 3.14159265358979 / 360.0);
    const double depth = at.z - eye.z;
    const double aspect = static_cast<double>(kScreenWidth) / kScreenHeight;
    x = kScreenWidth * 0.5 * (1.0 + (at.x - eye.x) / (depth * tangent * aspect));
    y = kScreenHeight * 0.5 * (1.0 - (at.y - eye.y) / (depth * tangent));
}
} // namespace SceneContent

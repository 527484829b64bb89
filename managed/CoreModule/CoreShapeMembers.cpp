// The members of the rectangle, bounds, ray, plane and placement value types.
#include "managed/CoreModule/CoreMathf.h"
#include "managed/CoreModule/CoreValueHashing.h"
#include "managed/CoreModule/CoreValueTypes.h"

namespace QuarnEngine
{
Vector2 Rect::get_center() const { return Vector2(m_X + m_Width * 0.5f, m_Y + m_Height * 0.5f); }

void Rect::set_center(Vector2 value)
{
    m_X = value.x - m_Width * 0.5f;
    m_Y = value.y - m_Height * 0.5f;
}

void Rect::set_xMin(float value)
{
    const float oldMax = get_xMax();
    m_Width = oldMax - value;
    m_X = value;
}

void Rect::set_yMin(float value)
{
    const float oldMax = get_yMax();
    m_Height = oldMax - value;
    m_Y = value;
}

bool Rect::Contains(Vector2 point) const
{
    return point.x >= m_X && point.x < m_X + m_Width && point.y >= m_Y && point.y < m_Y + m_Height;
}

void Rect::SortEdges(Rect& rect)
{
    if (rect.m_X > rect.m_X + rect.m_Width)
    {
        rect.m_X = rect.m_X + rect.m_Width;
        rect.m_Width = -rect.m_Width;
    }
    if (rect.m_Y > rect.m_Y + rect.m_Height)
    {
        rect.m_Y = rect.m_Y + rect.m_Height;
        rect.m_Height = -rect.m_Height;
    }
}

bool Rect::Intersects(Rect other) const
{
    return other.m_X + other.m_Width > m_X && other.m_X < m_X + m_Width && other.m_Y + other.m_Height > m_Y &&
           other.m_Y < m_Y + m_Height;
}

bool Rect::Intersects(Rect other, bool allowInverse) const
{
    Rect self = *this;
    if (allowInverse)
    {
        SortEdges(self);
        SortEdges(other);
    }
    return self.Intersects(other);
}

bool Rect::Equals(Rect other) const { return ValueHashing::EqualsExactly(*this, other); }
bool Rect::Equals(KavexObject* boxed) const { return ValueHashing::EqualsBoxed(*this, boxed); }
int32_t Rect::GetHashCode() const { return ValueHashing::HashOf(*this); }

Bounds::Bounds(Vector3 center, Vector3 size) : m_Center(center), m_Extent(size * 0.5f) {}
Vector3 Bounds::get_size() const { return m_Extent * 2.0f; }
void Bounds::set_size(Vector3 value) { m_Extent = value * 0.5f; }
Vector3 Bounds::get_min() const { return m_Center - m_Extent; }
Vector3 Bounds::get_max() const { return m_Center + m_Extent; }

void Bounds::SetCorners(Vector3 min, Vector3 max)
{
    m_Extent = (max - min) * 0.5f;
    m_Center = min + m_Extent;
}

void Bounds::GrowToInclude(Vector3 point)
{
    SetCorners(Vector3::Min(get_min(), point), Vector3::Max(get_max(), point));
}

bool Bounds::Equals(Bounds other) const { return ValueHashing::EqualsExactly(*this, other); }
bool Bounds::Equals(KavexObject* boxed) const { return ValueHashing::EqualsBoxed(*this, boxed); }
int32_t Bounds::GetHashCode() const { return ValueHashing::HashOf(*this); }

Ray::Ray(Vector3 origin, Vector3 direction) : m_Origin(origin), m_Direction(Vector3::Normalize(direction)) {}
Vector3 Ray::PointAt(float distance) const { return m_Origin + m_Direction * distance; }

Plane::Plane(Vector3 inNormal, Vector3 inPoint)
    : m_Normal(Vector3::Normalize(inNormal)), m_Distance(-Vector3::Dot(m_Normal, inPoint))
{
}

Plane::Plane(Vector3 inNormal, float d) : m_Normal(Vector3::Normalize(inNormal)), m_Distance(d) {}

Plane::Plane(Vector3 a, Vector3 b, Vector3 c)
    : m_Normal(Vector3::Normalize(Vector3::Cross(b - a, c - a))), m_Distance(-Vector3::Dot(m_Normal, a))
{
}

float Plane::GetDistanceToPoint(Vector3 point) const { return Vector3::Dot(m_Normal, point) + m_Distance; }

bool Plane::Intersect(const Ray& ray, float& rayDistance) const
{
    const float vdot = Vector3::Dot(ray.m_Direction, m_Normal);
    const float ndot = -Vector3::Dot(ray.m_Origin, m_Normal) - m_Distance;
    if (Mathf::Approximately(vdot, 0.0f))
    {
        rayDistance = 0.0f;
        return false;
    }
    rayDistance = ndot / vdot;
    return rayDistance > 0.0f;
}

namespace
{
// Kept with the other types' blocks; no public getter reads it.
[[maybe_unused]] constexpr Placement kIdentityPlacement{{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f, 1.0f}};
} // namespace

bool Placement::Equals(Placement other) const { return position == other.position && rotation == other.rotation; }

int32_t Placement::GetHashCode() const
{
    return position.GetHashCode() ^ static_cast<int32_t>(static_cast<uint32_t>(rotation.GetHashCode()) << 1);
}
} // namespace QuarnEngine

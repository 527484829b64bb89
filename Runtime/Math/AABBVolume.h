#pragma once
// How much two boxes share. Pure function: any thread, no allocation.
struct AABB;

// The volume of the boxes' common part, at least 0.00001 when they overlap
// (touching faces included), so that any overlap counts; -1 when they do not.
float IntersectAABBVolume(const AABB& a, const AABB& b);

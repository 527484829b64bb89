/*
 * Declares one r2Contact subclass per shape pairing through a macro, as the classes differ only in
 * name and in the body of Evaluate. They add no data to the base, which receives both fixtures and
 * child indices.
 */
#pragma once
// The contact class of each shape pairing; A and B as in the class name.
// Edges and capsules reach the rounded-polygon routine as two-vertex
// polygons that keep their own radius.
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"

// A new pairing needs a line in the list below and an Evaluate definition in the source file,
// since the macro only declares the override. The constructor forwards its arguments in the given
// order, so the creator must pass the fixture of the first-named shape as fixtureA.
#define R2_DECLARE_SHAPE_CONTACT(ClassName)                                                                       \
    class ClassName : public r2Contact                                                                            \
    {                                                                                                             \
    public:                                                                                                       \
        ClassName(r2Fixture* fixtureA, int32_t indexA, r2Fixture* fixtureB, int32_t indexB)                       \
            : r2Contact(fixtureA, indexA, fixtureB, indexB)                                                       \
        {                                                                                                         \
        }                                                                                                         \
        void Evaluate(r2Manifold* manifold, const r2Transform& xfA, const r2Transform& xfB) override;            \
    };

R2_DECLARE_SHAPE_CONTACT(r2CircleContact)
R2_DECLARE_SHAPE_CONTACT(r2PolygonAndCircleContact)
R2_DECLARE_SHAPE_CONTACT(r2PolygonContact)
R2_DECLARE_SHAPE_CONTACT(r2EdgeAndCircleContact)
R2_DECLARE_SHAPE_CONTACT(r2EdgeAndPolygonContact)
R2_DECLARE_SHAPE_CONTACT(r2CapsuleAndCircleContact)
R2_DECLARE_SHAPE_CONTACT(r2PolygonAndCapsuleContact)
R2_DECLARE_SHAPE_CONTACT(r2CapsuleContact)
R2_DECLARE_SHAPE_CONTACT(r2EdgeAndCapsuleContact)

#undef R2_DECLARE_SHAPE_CONTACT

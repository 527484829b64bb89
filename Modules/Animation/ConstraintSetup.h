#pragma once
// A constraint's job record for this frame, copied from its component on the
// main thread: rest values, offsets, weight and driven axes by its evaluation
// mode, its resolved sources and the access of its own transform. Getting
// the accesses completes pending jobs on those hierarchies.
#include "Modules/Animation/Constraints.h"

ConstraintJobData SetupPositionConstraint(const PositionConstraint& constraint);
ConstraintJobData SetupRotationConstraint(const RotationConstraint& constraint);
ConstraintJobData SetupScaleConstraint(const ScaleConstraint& constraint);
ConstraintJobData SetupParentConstraint(const ParentConstraint& constraint);
ConstraintJobData SetupAimConstraint(const AimConstraint& constraint);
ConstraintJobData SetupLookAtConstraint(const LookAtConstraint& constraint);

// The set-up of whichever of the six classes the constraint is, tested in the
// order position, rotation, scale, aim, parent, look-at; false for none.
bool SetupConstraint(const Constraint& constraint, ConstraintJobData& out);

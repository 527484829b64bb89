/*
 * Registers the constraint classes, defines how their fields are transferred, and fills the
 * class-dependent part of a job record. Constraint's class hooks create and destroy the one
 * manager, and its add and remove overrides link the constraint's own list node in or out. Derived
 * transfers run the base transfer first and then their own fields. The BuildConstraintJobData
 * overloads choose the kind and axis masks; the set-up functions that call them fill in the rest.
 */
#include "Modules/Animation/Constraints.h"
#include "Modules/Animation/ConstraintManager.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Transform/Transform.h"

namespace
{
// UInt8 fields that hold a truth value.
constexpr uint32_t kTruthValueFlag = 0x0100u;

Type gConstraintType;
Type gPositionConstraintType;
Type gRotationConstraintType;
Type gScaleConstraintType;
Type gParentConstraintType;
Type gAimConstraintType;
Type gLookAtConstraintType;

// The accessor's mask while the constraint runs normally, else every axis.
bool UsesAxisFlags(const Constraint& constraint)
{
    return constraint.IsConstraintActive() && constraint.AreSettingsApplied() && constraint.GetEvaluationMode() == kConstraintNormal;
}
} // namespace

// One body serves writing, reading, reference remapping and type-tree building, so the order and
// names of these calls define the stored layout.
template <class TransferFunction>
void ConstraintSource::Transfer(TransferFunction& transfer)
{
    transfer.Transfer(sourceTransform, "sourceTransform");
    transfer.Transfer(weight, "weight");
}

// ---------------------------------------------------------------------------
// Constraint

Constraint::Constraint(MemLabelId label, ObjectCreationMode mode) : Behaviour(label, mode), m_ManagerNode(this), m_Sources(kMemAnimation)
{
}

Constraint::~Constraint()
{
    // The manager's list links to this node, which is a member, so it has to be unlinked before
    // the object goes away.
    m_ManagerNode.RemoveFromList();
}

QUARN_IMPLEMENT_CLASS_WITHOUT_FACTORY(Constraint, Behaviour, 1860, .isAbstract = true,
                                      .initializeClass = &Constraint::InitializeClass,
                                      .cleanupClass = &Constraint::CleanupClass)

void Constraint::InitializeClass()
{
    // The hook sits on the abstract base, so the concrete classes share one manager.
    CreateConstraintManager();
}

void Constraint::CleanupClass()
{
    DestroyConstraintManager();
}

void Constraint::AddToManager()
{
    // The manager is null if its allocation failed; the constraint then stays unregistered and is
    // not evaluated.
    if (ConstraintManager* manager = GetConstraintManager())
        manager->Register(m_ManagerNode, 0);
}

void Constraint::RemoveFromManager()
{
    // The node unlinks itself, so the manager is not needed here.
    m_ManagerNode.RemoveFromList();
}

template <class TransferFunction>
void Constraint::Transfer(TransferFunction& transfer)
{
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Weight, "m_Weight");
    transfer.Transfer(m_Active, "m_Active", kTruthValueFlag);
    transfer.Transfer(m_SettingsApplied, "m_SettingsApplied", kTruthValueFlag);
    // Pads after the two one-byte fields, so that the four-byte m_EvaluationMode starts aligned.
    transfer.Align();
    transfer.Transfer(m_EvaluationMode, "m_EvaluationMode");
    transfer.Transfer(m_Sources, "m_Sources");
}

// AxisFlagsConstraint has no Transfer of its own. The derived transfers call this last, so the
// flags are stored after the class's own fields, as one byte plus padding.
template <class TransferFunction>
void AxisFlagsConstraint::TransferAxisFlags(TransferFunction& transfer)
{
    transfer.Transfer(m_AxisFlags, "m_AxisFlags");
    transfer.Align();
}

IMPLEMENT_OBJECT_TRANSFER(Constraint)

// ---------------------------------------------------------------------------
// The six classes

template <class TransferFunction>
void PositionConstraint::Transfer(TransferFunction& transfer)
{
    Constraint::Transfer(transfer);
    transfer.Transfer(m_RestTranslation, "m_RestTranslation");
    transfer.Transfer(m_OffsetTranslation, "m_OffsetTranslation");
    TransferAxisFlags(transfer);
}

template <class TransferFunction>
void RotationConstraint::Transfer(TransferFunction& transfer)
{
    Constraint::Transfer(transfer);
    transfer.Transfer(m_RestEuler, "m_RestEuler");
    transfer.Transfer(m_OffsetEuler, "m_OffsetEuler");
    TransferAxisFlags(transfer);
}

template <class TransferFunction>
void ScaleConstraint::Transfer(TransferFunction& transfer)
{
    Constraint::Transfer(transfer);
    transfer.Transfer(m_RestScale, "m_RestScale");
    transfer.Transfer(m_OffsetScale, "m_OffsetScale");
    TransferAxisFlags(transfer);
}

template <class TransferFunction>
void ParentConstraint::Transfer(TransferFunction& transfer)
{
    Constraint::Transfer(transfer);
    transfer.Transfer(m_RestTranslation, "m_RestTranslation");
    transfer.Transfer(m_RestEuler, "m_RestEuler");
    // The offsets are stored as lists of their own, so their lengths need not match m_Sources;
    // SetupParentConstraint treats a missing entry as zero.
    transfer.Transfer(m_TranslationOffsets, "m_TranslationOffsets");
    transfer.Transfer(m_RotationOffsets, "m_RotationOffsets");
    TransferAxisFlags(transfer);
}

template <class TransferFunction>
void AimConstraint::Transfer(TransferFunction& transfer)
{
    Constraint::Transfer(transfer);
    transfer.Transfer(m_RestEuler, "m_RestEuler");
    transfer.Transfer(m_OffsetEuler, "m_OffsetEuler");
    transfer.Transfer(m_AimAxis, "m_AimAxis");
    transfer.Transfer(m_UpAxis, "m_UpAxis");
    transfer.Transfer(m_WorldUpDirection, "m_WorldUpDirection");
    transfer.Transfer(m_WorldUpTarget, "m_WorldUpTarget");
    transfer.Transfer(m_WorldUpKind, "m_WorldUpKind");
    TransferAxisFlags(transfer);
}

template <class TransferFunction>
void LookAtConstraint::Transfer(TransferFunction& transfer)
{
    Constraint::Transfer(transfer);
    transfer.Transfer(m_RestEuler, "m_RestEuler");
    transfer.Transfer(m_OffsetEuler, "m_OffsetEuler");
    transfer.Transfer(m_UpAxis, "m_UpAxis");
    transfer.Transfer(m_WorldUpTarget, "m_WorldUpTarget");
    // A look-at has no axis flags to transfer, so this byte is the last field and needs its own
    // Align.
    transfer.Transfer(m_UseWorldUpTarget, "m_UseWorldUpTarget", kTruthValueFlag);
    transfer.Align();
}

// The concrete classes name no class hooks: the manager's lifetime hangs on Constraint alone.
QUARN_IMPLEMENT_CLASS(PositionConstraint, Constraint, 1861, .isSealed = true)
IMPLEMENT_OBJECT_TRANSFER(PositionConstraint)
QUARN_IMPLEMENT_CLASS(RotationConstraint, Constraint, 1862, .isSealed = true)
IMPLEMENT_OBJECT_TRANSFER(RotationConstraint)
QUARN_IMPLEMENT_CLASS(ScaleConstraint, Constraint, 1863, .isSealed = true)
IMPLEMENT_OBJECT_TRANSFER(ScaleConstraint)
QUARN_IMPLEMENT_CLASS(ParentConstraint, Constraint, 1864, .isSealed = true)
IMPLEMENT_OBJECT_TRANSFER(ParentConstraint)
QUARN_IMPLEMENT_CLASS(AimConstraint, Constraint, 1865, .isSealed = true)
IMPLEMENT_OBJECT_TRANSFER(AimConstraint)
QUARN_IMPLEMENT_CLASS(LookAtConstraint, Constraint, 1866, .isSealed = true)
IMPLEMENT_OBJECT_TRANSFER(LookAtConstraint)

// ---------------------------------------------------------------------------
// Axis masks of the job records

void BuildConstraintJobData(const PositionConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 1;
    // Flags of 5 drive X and Z in normal mode; with settings off, or in another mode, the mask
    // becomes 7. The rotation and scale masks stay at the record's default of 0.
    job.m_TranslationMask = UsesAxisFlags(constraint) ? constraint.GetTranslationAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const RotationConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 2;
    job.m_RotationMask = UsesAxisFlags(constraint) ? constraint.GetRotationAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const ScaleConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 3;
    job.m_ScaleMask = UsesAxisFlags(constraint) ? constraint.GetScaleAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const ParentConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 4;
    const bool flags = UsesAxisFlags(constraint);
    // One byte holds both masks. Flags of 0x0A give translation mask 2 (Y) from the low three bits
    // and rotation mask 1 (X) from the next three; when the flags do not apply, both masks are 7.
    job.m_TranslationMask = flags ? constraint.GetTranslationAxisMask() : kAllConstraintAxes;
    job.m_RotationMask = flags ? constraint.GetRotationAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const AimConstraint& constraint, ConstraintJobData& job)
{
    job.m_Kind = 6;
    job.m_RotationMask = UsesAxisFlags(constraint) ? constraint.GetRotationAxisMask() : kAllConstraintAxes;
}

void BuildConstraintJobData(const LookAtConstraint&, ConstraintJobData& job)
{
    // The same kind as an aim constraint, so the record has to express a look-at through aim
    // fields: SetupLookAtConstraint supplies the fixed Z axis and the up kind. Mode and settings
    // have no influence on this mask.
    job.m_Kind = 6;
    job.m_RotationMask = kAllConstraintAxes;
}

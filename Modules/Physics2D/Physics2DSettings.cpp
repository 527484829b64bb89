/*
 * Holds the project-wide 2D physics settings, repairs them, stores them and hands them to the
 * physics library. Loading runs Transfer and then AwakeFromLoad, which brings values into range
 * with CheckConsistency before it passes gravity to the live scenes and calls PushTunables.
 * PushTunables writes to settings the library shares globally, so a changed member has no effect
 * there until it runs. The layer matrix is not pushed; it is read through the two layer queries,
 * which treat a missing row as colliding with everything.
 */
#include "Modules/Physics2D/Physics2DSettings.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include "Modules/Physics2D/PhysicsManager2D.h"
#include "Modules/Physics2D/PhysicsScene2D.h"
#include "Runtime/BaseClasses/ClassRegistration.h"
#include "Runtime/BaseClasses/ManagerContext.h"
#include "Runtime/BaseClasses/ObjectFactory.h"
#include "Runtime/BaseClasses/TypeManager.h"
#include "Runtime/Jobs/Physics2DResultMerge.h"
#include "Runtime/Serialize/PPtrTransfer.h"
#include "Runtime/Serialize/SerializeTraits.h"
#include "Runtime/Serialize/TransferFunctions/ObjectTransfer.h"
#include "Runtime/Serialize/TransferNameConversions.h"
#include "Runtime/Serialize/TransferOptionFlags.h"
#include "Runtime/Utilities/Format.h"
#include "Runtime/Utilities/LogAssert.h"

// PushTunables assigns this record to the library whole and copies its first bytes for the job
// system, so a change of size has to stop the build.
static_assert(sizeof(PhysicsJobOptions2D) == 64, "the library keeps the whole stored job-options record");

// The job options go through every transfer kind as their stored record.
template <>
struct SerializeTraits<PhysicsJobOptions2D>
{
    using value_type = PhysicsJobOptions2D;
    static constexpr bool kIsBasic = false;
    static constexpr bool kIsContainer = false;
    static const char* GetTypeString() { return "PhysicsJobOptions2D"; }
    template <class TransferFunction>
    static void Transfer(PhysicsJobOptions2D& options, TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        // The record keeps its flags as bytes; they are stored as bools.
        bool useMultithreading = options.useMultithreading != 0;
        bool useConsistencySorting = options.useConsistencySorting != 0;
        transfer.Transfer(useMultithreading, "useMultithreading");
        transfer.Transfer(useConsistencySorting, "useConsistencySorting");
        // Written back whichever way the transfer runs. On reading this stores the loaded value;
        // on writing it turns a non-zero byte such as 5 into 1.
        options.useMultithreading = useMultithreading ? 1 : 0;
        options.useConsistencySorting = useConsistencySorting ? 1 : 0;
        // The two bools are single bytes, so the stream is padded before the integer counts.
        transfer.Align();
        // Each count is stored under its member's name. A new count belongs here and in
        // kJobCounts2D, or it is either not saved or not range-checked.
        transfer.Transfer(options.m_InterpolationPosesPerJob, "m_InterpolationPosesPerJob");
        transfer.Transfer(options.m_NewContactsPerJob, "m_NewContactsPerJob");
        transfer.Transfer(options.m_CollideContactsPerJob, "m_CollideContactsPerJob");
        transfer.Transfer(options.m_ClearFlagsPerJob, "m_ClearFlagsPerJob");
        transfer.Transfer(options.m_ClearBodyForcesPerJob, "m_ClearBodyForcesPerJob");
        transfer.Transfer(options.m_SyncDiscreteFixturesPerJob, "m_SyncDiscreteFixturesPerJob");
        transfer.Transfer(options.m_SyncContinuousFixturesPerJob, "m_SyncContinuousFixturesPerJob");
        transfer.Transfer(options.m_FindNearestContactsPerJob, "m_FindNearestContactsPerJob");
        transfer.Transfer(options.m_UpdateTriggerContactsPerJob, "m_UpdateTriggerContactsPerJob");
        transfer.Transfer(options.m_IslandSolverCostThreshold, "m_IslandSolverCostThreshold");
        transfer.Transfer(options.m_IslandSolverBodyCostScale, "m_IslandSolverBodyCostScale");
        transfer.Transfer(options.m_IslandSolverContactCostScale, "m_IslandSolverContactCostScale");
        transfer.Transfer(options.m_IslandSolverJointCostScale, "m_IslandSolverJointCostScale");
        transfer.Transfer(options.m_IslandSolverBodiesPerJob, "m_IslandSolverBodiesPerJob");
        transfer.Transfer(options.m_IslandSolverContactsPerJob, "m_IslandSolverContactsPerJob");
    }
};

namespace
{
const char kPhysics2DSettingsFile[] = "Modules/Physics2D/Physics2DSettings";
// A row has one bit per layer; all bits set means that the layer collides with every layer.
constexpr uint32_t kAllLayers2DCollide = 0xFFFFFFFFu;
constexpr float kSettings2DFloatMinimum = 0.0001f;
constexpr float kSettings2DFloatMaximum = 1e6f;
// Shared by the constructor, Reset and the repair of a non-finite gravity.
const Vector2f kDefaultGravity2D(0.0f, -9.81f);

Type gPhysics2DSettingsType;

// A finite value within [minimum, maximum]; anything else non-finite becomes the default.
float ClampSetting2D(float value, float maximum, float fallback)
{
    // Has to come first: NaN fails the comparison below and std::min would hand it back unchanged.
    if (!std::isfinite(value))
        return fallback;
    // Zero and negative values are raised to 0.0001, so no setting passed through here ends up as
    // zero. With a maximum of 1e6, -5 becomes 0.0001 and 2e6 becomes 1e6, while infinity becomes
    // the fallback instead of the maximum.
    if (value < kSettings2DFloatMinimum)
        return kSettings2DFloatMinimum;
    return std::min(value, maximum);
}

// The integer members of the job options as a table, so that CheckConsistency can limit them in
// one loop. The two flag bytes are not part of it.
constexpr int32_t PhysicsJobOptions2D::* kJobCounts2D[] = {
    &PhysicsJobOptions2D::m_InterpolationPosesPerJob,     &PhysicsJobOptions2D::m_NewContactsPerJob,
    &PhysicsJobOptions2D::m_CollideContactsPerJob,        &PhysicsJobOptions2D::m_ClearFlagsPerJob,
    &PhysicsJobOptions2D::m_ClearBodyForcesPerJob,        &PhysicsJobOptions2D::m_SyncDiscreteFixturesPerJob,
    &PhysicsJobOptions2D::m_SyncContinuousFixturesPerJob, &PhysicsJobOptions2D::m_FindNearestContactsPerJob,
    &PhysicsJobOptions2D::m_UpdateTriggerContactsPerJob,  &PhysicsJobOptions2D::m_IslandSolverCostThreshold,
    &PhysicsJobOptions2D::m_IslandSolverBodyCostScale,    &PhysicsJobOptions2D::m_IslandSolverContactCostScale,
    &PhysicsJobOptions2D::m_IslandSolverJointCostScale,   &PhysicsJobOptions2D::m_IslandSolverBodiesPerJob,
    &PhysicsJobOptions2D::m_IslandSolverContactsPerJob,
};

void InitializePhysics2DSettingsClass()
{
    // Data stored under the first member name is read into the second. The second names must match
    // those used in Transfer.
    RegisterAllowNameConversion("Physics2DSettings", "m_RaycastsHitTriggers", "m_QueriesHitTriggers");
    RegisterAllowNameConversion("Physics2DSettings", "m_RaycastsStartInColliders", "m_QueriesStartInColliders");
    RegisterAllowNameConversion("Physics2DSettings", "m_MinPenetrationForPenalty", "m_DefaultContactOffset");
    // The manager is created and destroyed by the module, separately from this class, so it may be
    // absent here.
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->RegisterSystems();
}

void CleanupPhysics2DSettingsClass()
{
    if (PhysicsManager2D* manager = GetPhysicsManager2DPtr())
        manager->UnregisterSystems();
}
} // namespace

// Only these three counts differ from what the record's own default construction gives. The
// constructor and Reset both start from this.
PhysicsJobOptions2D DefaultPhysics2DJobOptions()
{
    PhysicsJobOptions2D options;
    options.m_NewContactsPerJob = 30;
    options.m_ClearFlagsPerJob = 200;
    options.m_ClearBodyForcesPerJob = 200;
    return options;
}

// The numbers are repeated in Reset, and the float ones again as fallbacks in CheckConsistency, so
// a changed default has to be changed in each place. The matrix starts out empty, which the layer
// queries read as everything colliding, and nothing is pushed to the library yet.
Physics2DSettings::Physics2DSettings(MemLabelId label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(kDefaultGravity2D), m_VelocityIterations(8), m_PositionIterations(3), m_VelocityThreshold(1.0f),
      m_MaxLinearCorrection(0.2f), m_MaxAngularCorrection(8.0f), m_MaxTranslationSpeed(100.0f), m_MaxRotationSpeed(360.0f),
      m_BaumgarteScale(0.2f), m_BaumgarteTimeOfImpactScale(0.75f), m_TimeToSleep(0.5f), m_LinearSleepTolerance(0.01f),
      m_AngularSleepTolerance(2.0f), m_DefaultContactOffset(0.01f), m_JobOptions(DefaultPhysics2DJobOptions()), m_AutoSimulation(true),
      m_QueriesHitTriggers(true), m_QueriesStartInColliders(true), m_CallbacksOnDisable(true), m_ReuseCollisionCallbacks(false),
      m_AutoSyncTransforms(false), m_LayerCollisionMatrix(kMemPhysics2D)
{
}

Physics2DSettings::~Physics2DSettings() = default;

QUARN_IMPLEMENT_CLASS(Physics2DSettings, GlobalGameManager, kPersistentTypeID, .isSealed = true,
                      .initializeClass = &InitializePhysics2DSettingsClass,
                      .cleanupClass = &CleanupPhysics2DSettingsClass)

void Physics2DSettings::Reset()
{
    GlobalGameManager::Reset();
    m_Gravity = kDefaultGravity2D;
    m_DefaultMaterial = PPtr<Object>();
    m_VelocityIterations = 8;
    m_PositionIterations = 3;
    m_VelocityThreshold = 1.0f;
    m_MaxLinearCorrection = 0.2f;
    m_MaxAngularCorrection = 8.0f;
    m_MaxTranslationSpeed = 100.0f;
    m_MaxRotationSpeed = 360.0f;
    m_BaumgarteScale = 0.2f;
    m_BaumgarteTimeOfImpactScale = 0.75f;
    m_TimeToSleep = 0.5f;
    m_LinearSleepTolerance = 0.01f;
    m_AngularSleepTolerance = 2.0f;
    m_DefaultContactOffset = 0.01f;
    m_JobOptions = DefaultPhysics2DJobOptions();
    m_AutoSimulation = true;
    m_QueriesHitTriggers = true;
    m_QueriesStartInColliders = true;
    m_CallbacksOnDisable = true;
    m_ReuseCollisionCallbacks = false;
    m_AutoSyncTransforms = false;
    // Emptied first so that each row is a new one and gets the fill value; rows edited earlier
    // would otherwise keep their bits.
    m_LayerCollisionMatrix.clear();
    m_LayerCollisionMatrix.resize_filled(kLayerCount, kAllLayers2DCollide);
    // The library keeps its own copy, so the defaults have to be sent again.
    PushTunables();
}

void Physics2DSettings::CheckConsistency()
{
    // One bad component replaces the whole vector. Finite values are left alone, whatever their
    // size or sign, so zero gravity is allowed.
    if (!std::isfinite(m_Gravity.x) || !std::isfinite(m_Gravity.y))
        m_Gravity = kDefaultGravity2D;
    // At least one iteration of each kind is kept, even if 0 or a negative number was stored.
    m_VelocityIterations = std::clamp(m_VelocityIterations, 1, kMaximumIterations);
    m_PositionIterations = std::clamp(m_PositionIterations, 1, kMaximumIterations);
    // For these settings the last argument is used only when the stored value is NaN or infinite;
    // a value merely out of range goes to the nearer limit.
    m_VelocityThreshold = ClampSetting2D(m_VelocityThreshold, kSettings2DFloatMaximum, 1.0f);
    m_MaxLinearCorrection = ClampSetting2D(m_MaxLinearCorrection, kSettings2DFloatMaximum, 0.2f);
    m_MaxAngularCorrection = ClampSetting2D(m_MaxAngularCorrection, kSettings2DFloatMaximum, 8.0f);
    m_MaxTranslationSpeed = ClampSetting2D(m_MaxTranslationSpeed, kSettings2DFloatMaximum, 100.0f);
    m_MaxRotationSpeed = ClampSetting2D(m_MaxRotationSpeed, kSettings2DFloatMaximum, 360.0f);
    m_BaumgarteScale = ClampSetting2D(m_BaumgarteScale, kSettings2DFloatMaximum, 0.2f);
    m_BaumgarteTimeOfImpactScale = ClampSetting2D(m_BaumgarteTimeOfImpactScale, kSettings2DFloatMaximum, 0.75f);
    m_TimeToSleep = ClampSetting2D(m_TimeToSleep, kSettings2DFloatMaximum, 0.5f);
    m_LinearSleepTolerance = ClampSetting2D(m_LinearSleepTolerance, kSettings2DFloatMaximum, 0.01f);
    m_AngularSleepTolerance = ClampSetting2D(m_AngularSleepTolerance, kSettings2DFloatMaximum, 2.0f);
    // The one setting with a tighter maximum: 3 becomes 1 here, where the others may go up to 1e6.
    m_DefaultContactOffset = ClampSetting2D(m_DefaultContactOffset, 1.0f, 0.01f);
    // A count of 0 or below becomes 1 and one above the maximum is cut to it.
    for (int32_t PhysicsJobOptions2D::* count : kJobCounts2D)
        m_JobOptions.*count = std::max(std::min(m_JobOptions.*count, kMaximumJobCount), 1);
}

void Physics2DSettings::AwakeFromLoad(int32_t mode)
{
    GlobalGameManager::AwakeFromLoad(mode);
    // Comes before both hand-overs, so that neither the scenes nor the library sees an unrepaired
    // value.
    CheckConsistency();
    // Gravity belongs to each scene and is not among the tunables, so it takes a call of its own.
    SetGravityOfLivePhysicsScenes2D(m_Gravity);
    PushTunables();
}

// Const for this object only: it overwrites the library's shared settings and the job system's
// options.
void Physics2DSettings::PushTunables() const
{
    r2Settings& settings = r2GetSettings();
    // The contact offset serves as the library's polygon radius.
    settings.polygonRadius = m_DefaultContactOffset;
    settings.velocityThreshold = m_VelocityThreshold;
    settings.maxLinearCorrection = m_MaxLinearCorrection;
    // The settings keep angles in degrees while the library takes radians: 8 degrees become about
    // 0.14.
    settings.maxAngularCorrection = m_MaxAngularCorrection * r2::kDegreesToRadians;
    settings.maxTranslation = m_MaxTranslationSpeed;
    // The squares are stored beside the plain limits and must change with them; 100 gives 10000.
    settings.maxTranslationSquared = m_MaxTranslationSpeed * m_MaxTranslationSpeed;
    settings.maxRotation = m_MaxRotationSpeed * r2::kDegreesToRadians;
    // Squared after the conversion to radians: 360 degrees are about 6.28, which gives about 39.5.
    settings.maxRotationSquared = settings.maxRotation * settings.maxRotation;
    settings.baumgarte = m_BaumgarteScale;
    settings.toiBaumgarte = m_BaumgarteTimeOfImpactScale;
    settings.timeToSleep = m_TimeToSleep;
    settings.linearSleepTolerance = m_LinearSleepTolerance;
    settings.angularSleepTolerance = m_AngularSleepTolerance * r2::kDegreesToRadians;
    settings.jobOptions = m_JobOptions;
    // The job system's merge reads the head of the same record, so consistency sorting has one source.
    uint8_t head[kPhysics2DJobOptionsSize];
    // Only the leading bytes are copied, so the fields the merge reads must stay at the front of
    // the record in the order it expects.
    std::memcpy(head, &m_JobOptions, sizeof(head));
    SetPhysics2DJobOptions(head);
}

// Tells whether the pair is ignored, the opposite sense of LayersCollideQuietly. A layer out of
// range logs an error and counts as not ignored.
bool Physics2DSettings::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        SubmitLogEntry(MakeLogEntry(Format("Failed GetIgnoreLayerCollision : layer numbers must be between 0 and %d", kLayerCount - 1).c_str(),
                                    kLogModeError, kPhysics2DSettingsFile, __LINE__));
        return false;
    }
    // A row that is not there counts as colliding, so nothing is ignored. This covers the empty
    // matrix of a freshly constructed object.
    if (static_cast<size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return false;
    // A clear bit means ignored. If row 8 is 0xFFFFFDFF, bit 9 is clear and the pair 8, 9 is
    // ignored. Only the row of layer1 is read, so asking for 9, 8 looks at row 9 instead.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

// Reports no error: a layer out of range or a missing row simply counts as colliding.
bool Physics2DSettings::LayersCollideQuietly(int32_t layer1, int32_t layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount ||
        static_cast<size_t>(layer1) >= m_LayerCollisionMatrix.size())
        return true;
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) != 0;
}

// One function describes reading and writing alike, so the order and the names of the calls define
// the stored form.
template <class TransferFunction>
void Physics2DSettings::Transfer(TransferFunction& transfer)
{
    GlobalGameManager::Transfer(transfer);
    // Has to be set before the version test further down, which compares against the version of
    // the data being read.
    transfer.SetVersion(kSerializedVersion);
    transfer.Transfer(m_Gravity, "m_Gravity", kMathValueFlag);
    transfer.TransferWithTypeString(m_DefaultMaterial, "m_DefaultMaterial", "PPtr<PhysicsMaterial2D>");
    transfer.Transfer(m_VelocityIterations, "m_VelocityIterations");
    transfer.Transfer(m_PositionIterations, "m_PositionIterations");
    transfer.Transfer(m_VelocityThreshold, "m_VelocityThreshold");
    transfer.Transfer(m_MaxLinearCorrection, "m_MaxLinearCorrection");
    transfer.Transfer(m_MaxAngularCorrection, "m_MaxAngularCorrection");
    transfer.Transfer(m_MaxTranslationSpeed, "m_MaxTranslationSpeed");
    transfer.Transfer(m_MaxRotationSpeed, "m_MaxRotationSpeed");
    transfer.Transfer(m_BaumgarteScale, "m_BaumgarteScale");
    transfer.Transfer(m_BaumgarteTimeOfImpactScale, "m_BaumgarteTimeOfImpactScale");
    transfer.Transfer(m_TimeToSleep, "m_TimeToSleep");
    transfer.Transfer(m_LinearSleepTolerance, "m_LinearSleepTolerance");
    transfer.Transfer(m_AngularSleepTolerance, "m_AngularSleepTolerance");
    transfer.Transfer(m_DefaultContactOffset, "m_DefaultContactOffset");
    // Goes through the SerializeTraits specialisation above, which has a version number of its
    // own.
    transfer.Transfer(m_JobOptions, "m_JobOptions", kNotAnimatableFlag);
    transfer.Align();
    transfer.Transfer(m_AutoSimulation, "m_AutoSimulation");
    transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_QueriesStartInColliders, "m_QueriesStartInColliders");
    transfer.Transfer(m_CallbacksOnDisable, "m_CallbacksOnDisable");
    transfer.Transfer(m_ReuseCollisionCallbacks, "m_ReuseCollisionCallbacks");
    // Data of version 3 or older gets true, although new settings default to false. This must stay
    // ahead of the transfer below, so that a stored value still replaces it.
    if (transfer.IsVersionAtMost(3))
        m_AutoSyncTransforms = true;
    transfer.Transfer(m_AutoSyncTransforms, "m_AutoSyncTransforms");
    transfer.Align();
    transfer.Transfer(m_LayerCollisionMatrix, "m_LayerCollisionMatrix", kHideInEditorMask);
    transfer.Align();
    if (transfer.IsReading())
    {
        // Entries are read as "bit layer2 of entry layer1": a short stored matrix gains entries that collide with everything.
        const size_t stored = m_LayerCollisionMatrix.size();
        // A longer stored matrix is cut to the layer count. For a shorter one, say 20 rows, the
        // loop fills rows 20 and up, since a row of zeros would make its layer ignore everything.
        m_LayerCollisionMatrix.resize(kLayerCount);
        for (size_t i = stored; i < m_LayerCollisionMatrix.size(); ++i)
            m_LayerCollisionMatrix[i] = kAllLayers2DCollide;
    }
}

IMPLEMENT_OBJECT_TRANSFER(Physics2DSettings)

Physics2DSettings& GetPhysics2DSettings()
{
    // The result is dereferenced without a test, so callers need the settings manager to exist
    // already.
    return *static_cast<Physics2DSettings*>(GetManagerFromIndex(kManagerPhysics2DSettings));
}

// For callers that may run while there is no settings manager; they have to test the result.
Physics2DSettings* GetPhysics2DSettingsPtr()
{
    return static_cast<Physics2DSettings*>(GetManagerPtrFromIndex(kManagerPhysics2DSettings));
}

// The 2D collider base over the test-only colliders: when it has fixtures and
// on which body, their material, density and contact mixing, the effector
// messages and the world's contact filter.
#include <gtest/gtest.h>
#include <vector>
#include "External/Rigid2D/Rigid2D/Collision/Shapes/r2CircleShape.h"
#include "External/Rigid2D/Rigid2D/Dynamics/Contacts/r2Contact.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Body.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2Fixture.h"
#include "External/Rigid2D/Rigid2D/Dynamics/r2World.h"
#include "Modules/Physics2D/WorldContactFilter2D.h"
#include "Runtime/BaseClasses/MessageHandler.h"
#include "Runtime/BaseClasses/PPtrInline.h"
#include "Runtime/BaseClasses/MessageIdentifiers.h"
#include "Runtime/BaseClasses/MessageParameterTypes.h"
#include "tests/Modules/Physics2D/Physics2DWorldTest.h"

namespace Collider2DTests
{
// Checks what a 2D collider puts into the world and how the world treats it: its fixtures, the
// body they sit on, the values they carry, and the contact filter's verdict on them. A test
// changes the state of a collider, body or game object and then reads the r2 fixtures, bodies and
// contacts directly, mostly without a step, because the collider brings its fixtures up to date
// within the call. Tests that need a real contact step the world once first and then work on the
// body's first contact. The test effectors and composites record what they are told, which shows
// when a collider reports to them.
class Collider2DTest : public Physics2DWorldTest
{
protected:
    // The filter's answer, which its worker form must give too.
    static bool Decide(WorldContactFilter2D& filter, r2Fixture* a, r2Fixture* b)
    {
        const bool answer = filter.ShouldCollide(a, b);
        // A mismatch is reported without ending the test, and the caller still compares the answer
        // of the ordinary form.
        EXPECT_EQ(filter.ShouldCollideOnWorker(a, b), answer);
        return answer;
    }
    static TestPhysicsMaterial2D& NewMaterial(float friction, float bounciness)
    {
        TestPhysicsMaterial2D* material = NewRegisteredObject<TestPhysicsMaterial2D>();
        material->friction = friction;
        material->bounciness = bounciness;
        return *material;
    }
};

TEST_F(Collider2DTest, FixturesExistOnlyForEnabledActiveCollidersWithAShape)
{
    GameObject& object = NewObject2D();
    TestBoxCollider2D& box = AddBox(object);
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    // With no rigid body above it, the collider puts its fixture on the scene's ground body. That
    // one fixture also decides whether the scene counts as empty, as the disabling below shows.
    EXPECT_EQ(box.GetBody(), DefaultScene().GetGroundBody());
    EXPECT_FALSE(DefaultScene().IsEmpty());

    box.SetEnabled(false);
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_TRUE(DefaultScene().IsEmpty());
    box.SetEnabled(true);
    EXPECT_EQ(box.GetFixtures().size(), 1u);
    // This switches off the whole game object while the collider itself stays enabled, so either
    // condition alone is enough to remove the fixtures.
    object.Deactivate(0);
    EXPECT_TRUE(box.GetFixtures().empty());
    object.Activate();
    EXPECT_EQ(box.GetFixtures().size(), 1u);

    TestBoxCollider2D& flat = AddBox(NewObject2D(), 0.0f, 1.0f);
    EXPECT_TRUE(flat.GetFixtures().empty()) << "no shape, no fixture";
    TestCapsuleCollider2D& capsule = Add<TestCapsuleCollider2D>(NewObject2D());
    EXPECT_EQ(capsule.GetFixtures().size(), 1u);

    // The world goes first: the collider holds nothing of it afterwards.
    m_Manager->UnregisterSystems();
    EXPECT_TRUE(box.GetFixtures().empty());
    EXPECT_EQ(box.GetScene(), nullptr);
    // The test took the systems down itself, so it puts them back before the base tear-down runs.
    m_Manager->RegisterSystems();
}

TEST_F(Collider2DTest, ACollidersBodyIsTheNearestActiveRigidBodyElseTheGround)
{
    Rigidbody2D& parent = NewBody(kRigidbodyDynamic2D, 0.0f, 0.0f);
    Rigidbody2D& own = NewBody(kRigidbodyDynamic2D, 1.0f, 0.0f, 0.0f, parent.GetGameObject().GetTransformPtr());
    TestBoxCollider2D& box = AddBox(own.GetGameObject());
    EXPECT_EQ(box.GetBody(), own.GetBody());
    EXPECT_EQ(box.GetAttachedRigidbody(false), &own);

    // Only the rigid body component is deactivated. The game object and its box stay active, so
    // the search for a body goes on to the parent.
    own.Deactivate(0);
    EXPECT_EQ(box.GetBody(), parent.GetBody()) << "its own body gone, the collider moves to the ancestor's";
    ASSERT_EQ(box.GetFixtures().size(), 1u);
    // Placed relative to the ancestor: one unit to its right.
    EXPECT_TRUE(box.OverlapPoint(Vector2f(1.4f, 0.0f)));
    // With the box centred at x = 1, the point 1.4 is inside and 0.4 outside. Had the offset to
    // the ancestor been lost, the box would sit at x = 0 and both answers would be reversed.
    EXPECT_FALSE(box.OverlapPoint(Vector2f(0.4f, 0.0f)));
    parent.Deactivate(0);
    EXPECT_EQ(box.GetBody(), DefaultScene().GetGroundBody());

    // A body that comes after its collider takes the collider over.
    GameObject& later = NewObject2D(5.0f, 0.0f);
    TestBoxCollider2D& early = AddBox(later);
    EXPECT_EQ(early.GetBody(), DefaultScene().GetGroundBody());
    Rigidbody2D& body = Add<Rigidbody2D>(later);
    EXPECT_EQ(early.GetBody(), body.GetBody());
    EXPECT_FLOAT_EQ(body.GetBody()->GetMass(), 1.0f);
}

TEST_F(Collider2DTest, MaterialComesFromTheColliderThenItsBodyThenTheDefaultThenFallsBack)
{
    TestPhysicsMaterial2D& own = NewMaterial(0.3f, 0.1f);
    TestPhysicsMaterial2D& bodys = NewMaterial(0.7f, 0.2f);
    TestPhysicsMaterial2D& fallback = NewMaterial(0.9f, 0.5f);
    // The flags drop one source per row, from the collider down to none at all. Each material has
    // its own numbers, so the friction read back tells which source won: 0.7 can only be the
    // body's. With no material anywhere the fixture gets friction 0.4 and no bounce.
    struct Case
    {
        const char* name;
        bool collider, body, settingsDefault;
        float friction, bounciness;
    } cases[] = {
        {"the collider's own", true, true, true, 0.3f, 0.1f},
        {"the rigid body's", false, true, true, 0.7f, 0.2f},
        {"the settings' default", false, false, true, 0.9f, 0.5f},
        {"none", false, false, false, 0.4f, 0.0f},
    };
    Physics2DSettings& settings = UseSettings();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The default is assigned before the box exists, so the fixture is built with it already
        // in place.
        settings.m_DefaultMaterial = c.settingsDefault ? PPtr<Object>(&fallback) : PPtr<Object>();
        Rigidbody2D& body = NewBody();
        body.SetMaterial(c.body ? PPtr<Object>(&bodys) : PPtr<Object>());
        TestBoxCollider2D& box = AddBox(body.GetGameObject());
        // The box already has its fixture here. In the first row that fixture starts from the
        // body's 0.7 and must change to 0.3, so the row also covers a material set on a live
        // collider.
        box.SetMaterial(c.collider ? PPtr<Object>(&own) : PPtr<Object>());
        ASSERT_EQ(box.GetFixtures().size(), 1u);
        EXPECT_FLOAT_EQ(box.GetFixtures()[0]->m_friction, c.friction);
        EXPECT_FLOAT_EQ(box.GetFixtures()[0]->m_restitution, c.bounciness);
    }
}

TEST_F(Collider2DTest, ContactsMixFrictionAsTheMeanAndTakeTheLargerBounce)
{
    TestBoxCollider2D& ground = AddBox(NewObject2D(0.0f, 0.0f));
    // At a height of 0.9 the two boxes overlap slightly, so a single step is enough to create a
    // contact.
    Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.0f, 0.9f);
    TestBoxCollider2D& box = AddBox(body.GetGameObject());
    ASSERT_TRUE(Step(0.02f));
    ASSERT_NE(body.GetBody()->m_contactList, nullptr);
    // The materials arrive after the contact was made and no further step follows, so the new
    // values must be carried into the existing contact.
    ground.SetMaterial(PPtr<Object>(&NewMaterial(0.25f, 0.2f)));
    box.SetMaterial(PPtr<Object>(&NewMaterial(1.0f, 0.6f)));
    const r2Contact& contact = *body.GetBody()->m_contactList->contact;
    // The mean is the geometric one: the square root of 0.25 * 1.0 is 0.5, where an arithmetic
    // mean would give 0.625. Bounce takes the larger of 0.2 and 0.6.
    EXPECT_FLOAT_EQ(contact.m_friction, 0.5f);
    EXPECT_FLOAT_EQ(contact.m_restitution, 0.6f);
}

TEST_F(Collider2DTest, DensityCountsOnlyOnADynamicBodyUnderAutoMass)
{
    for (const bool autoMass : {true, false})
    {
        SCOPED_TRACE(autoMass);
        Rigidbody2D& body = NewBody();
        body.SetUseAutoMass(autoMass);
        TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
        // The density is set before the box joins the body, so its first fixture is already built
        // with it.
        box->SetDensity(5.0f);
        body.GetGameObject().AddComponentInternal(box);
        ASSERT_EQ(box->GetFixtures().size(), 1u);
        // Under auto mass the fixture carries the collider's 5.0, and the box's area of one makes
        // the body's mass 5 as well. Without it the fixture gets 1.0 and the mass stays at 1,
        // whatever the collider's density says.
        EXPECT_FLOAT_EQ(box->GetFixtures()[0]->m_density, autoMass ? 5.0f : 1.0f);
        EXPECT_NEAR(body.GetMass(), autoMass ? 5.0f : 1.0f, 1e-4f);
    }
}

TEST_F(Collider2DTest, TheColliderFollowsTheEffectorAndPolygonMessagesOfItsGameObject)
{
    GameObject& object = NewObject2D();
    TestBoxCollider2D& box = AddBox(object);
    TestEffector2D& effector = Add<TestEffector2D>(object);
    // Sends the message to the game object with the component as its payload, typed as the
    // Component base class. The collider therefore has to find out for itself whether the
    // component is an effector.
    auto send = [&](MessageIdentifier& message, Component& component) {
        MessageData data = MessageData::FromPointer(Component::GetClassType(), &component);
        object.SendMessageAny(message, data);
    };
    send(kOnDidAddComponent, effector);
    EXPECT_EQ(box.GetEffector(), &effector);
    send(kOnDidRemoveComponent, *object.GetTransformPtr());
    EXPECT_EQ(box.GetEffector(), &effector) << "another component leaves it";
    send(kOnDidRemoveComponent, effector);
    EXPECT_EQ(box.GetEffector(), nullptr);

    // Only the address is compared, so a plain integer serves as the polygon payload.
    int32_t polygon = 0;
    MessageData data = MessageData::FromPointer(GetMessageParameterType(kMessageParameterPolygon2D), &polygon);
    object.SendMessageAny(kOnSetPolygon2D, data);
    EXPECT_EQ(box.lastPolygon, &polygon);
}

TEST_F(Collider2DTest, EffectorsOfCollidersUsedByThemKeepTheContactsTheyTrackAndHearThemWhileEnabled)
{
    TestBoxCollider2D& ground = AddBox(NewObject2D(0.0f, 0.0f));
    Rigidbody2D& body = NewBody(kRigidbodyDynamic2D, 0.0f, 0.9f);
    TestBoxCollider2D& box = AddBox(body.GetGameObject());
    ASSERT_TRUE(Step(0.02f));
    ASSERT_NE(body.GetBody()->m_contactList, nullptr);
    r2Contact& contact = *body.GetBody()->m_contactList->contact;
    // Which of the two fixtures comes first in the contact is up to the world, so it is read here
    // and compared with the kept record later.
    const bool boxIsFirst = contact.GetFixtureA() == box.GetFixtures()[0];

    // At this point neither collider has an effector, and the call must simply pass over both.
    AddEffectorContacts2D(contact);
    TestEffector2D& effector = Add<TestEffector2D>(body.GetGameObject());
    box.SetEffector(&effector);
    AddEffectorContacts2D(contact);
    EXPECT_TRUE(effector.m_Contacts.empty()) << "a collider not used by its effector tells it nothing";

    box.SetUsedByEffector(true);
    AddEffectorContacts2D(contact);
    // Only the box has an effector, so the contact gives one record and not one per side.
    ASSERT_EQ(effector.m_Contacts.size(), 1u);
    const EffectorContact2D& kept = effector.m_Contacts[0];
    EXPECT_EQ(kept.collider, &box);
    EXPECT_EQ(kept.otherCollider, &ground);
    EXPECT_EQ(kept.fixture, box.GetFixtures()[0]);
    EXPECT_EQ(kept.otherFixture, ground.GetFixtures()[0]);
    EXPECT_EQ(kept.body, body.GetBody());
    EXPECT_EQ(kept.otherBody, DefaultScene().GetGroundBody());
    EXPECT_EQ(kept.contact, &contact);
    // The record is written from the effector's side: collider is its own and otherCollider the
    // one it touches, in whatever order the contact holds them. isFirst keeps that order for later
    // use.
    EXPECT_EQ(kept.isFirst != 0, boxIsFirst);
    ASSERT_EQ(effector.heard.size(), 1u);
    EXPECT_EQ(effector.heard[0].collider, &box);

    // Two switches work independently from here on. Being enabled decides whether the effector
    // hears a contact, and tracks decides whether the record is kept. Disabled but tracking goes
    // from one record to two with one heard; enabled but not tracking stays at two records with
    // two heard.
    effector.SetEnabled(false);
    AddEffectorContacts2D(contact);
    EXPECT_EQ(effector.m_Contacts.size(), 2u) << "kept while disabled";
    EXPECT_EQ(effector.heard.size(), 1u) << "but not heard";
    effector.SetEnabled(true);
    effector.tracks = false;
    AddEffectorContacts2D(contact);
    EXPECT_EQ(effector.m_Contacts.size(), 2u) << "heard but not kept";
    EXPECT_EQ(effector.heard.size(), 2u);

    // The same contact was recorded twice, so each call takes away one record: two, one, none. The
    // third call finds an empty list and must leave it so.
    RemoveEffectorContacts2D(contact);
    EXPECT_EQ(effector.m_Contacts.size(), 1u) << "one record goes per ended contact";
    RemoveEffectorContacts2D(contact);
    RemoveEffectorContacts2D(contact);
    EXPECT_TRUE(effector.m_Contacts.empty());

    // Without its effector a collider used by one hears nothing and nothing breaks.
    box.SetEffector(nullptr);
    AddEffectorContacts2D(contact);
    RemoveEffectorContacts2D(contact);
    EXPECT_EQ(effector.heard.size(), 2u);
}

TEST_F(Collider2DTest, TheContactFilterChecksEnabledBodyTypesEffectorsLayersAndIgnoredPairsAlikeOnWorkers)
{
    Physics2DSettings& settings = UseSettings();
    // Layers 3 and 4 are kept apart by the matrix.
    settings.m_LayerCollisionMatrix[3] &= ~(1u << 4);
    // Both rows are cleared, bit 4 in row 3 and bit 3 in row 4, so the pair is kept apart
    // whichever layer is looked up first.
    settings.m_LayerCollisionMatrix[4] &= ~(1u << 3);
    struct Side
    {
        int32_t bodyType;
        uint32_t layer = 0;
        bool trigger = false;
        bool fullKinematic = false;
    };
    struct Case
    {
        const char* name;
        Side a, b;
        bool collide;
    } cases[] = {
        {"dynamic and static", {kRigidbodyDynamic2D}, {kRigidbodyStatic2D}, true},
        {"two kinematic", {kRigidbodyKinematic2D}, {kRigidbodyKinematic2D}, false},
        {"kinematic and static", {kRigidbodyKinematic2D}, {kRigidbodyStatic2D}, false},
        {"kinematic with full contacts", {kRigidbodyKinematic2D, 0, false, true}, {kRigidbodyStatic2D}, true},
        {"a static trigger", {kRigidbodyStatic2D, 0, true}, {kRigidbodyKinematic2D}, true},
        {"layers kept apart", {kRigidbodyDynamic2D, 3}, {kRigidbodyDynamic2D, 4}, false},
        {"layers that meet", {kRigidbodyDynamic2D, 3}, {kRigidbodyDynamic2D, 5}, true},
    };
    WorldContactFilter2D filter(DefaultScene());
    // All settings are applied before the box is returned, and callers fetch its fixture only
    // afterwards, so they do not hold one from before a change.
    auto make = [&](const Side& side, float x) -> TestBoxCollider2D& {
        Rigidbody2D& body = NewBody(side.bodyType, x, 0.0f);
        body.SetUseFullKinematicContacts(side.fullKinematic);
        body.GetGameObject().SetLayer(side.layer);
        TestBoxCollider2D& box = AddBox(body.GetGameObject());
        box.SetIsTrigger(side.trigger);
        return box;
    };
    float x = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The positions run 10 and 20, then 30 and 40, and so on. No step is run here: the filter
        // is asked directly about fixtures that do not touch.
        TestBoxCollider2D& a = make(c.a, x += 10.0f);
        TestBoxCollider2D& b = make(c.b, x += 10.0f);
        // Each pair is asked in both orders, since the verdict must not depend on which fixture
        // comes first.
        EXPECT_EQ(Decide(filter, a.GetFixtures()[0], b.GetFixtures()[0]), c.collide);
        EXPECT_EQ(Decide(filter, b.GetFixtures()[0], a.GetFixtures()[0]), c.collide);
    }

    TestBoxCollider2D& a = make({kRigidbodyDynamic2D, 3}, 100.0f);
    TestBoxCollider2D& b = make({kRigidbodyDynamic2D, 8}, 110.0f);
    r2Fixture* fa = a.GetFixtures()[0];
    r2Fixture* fb = b.GetFixtures()[0];
    EXPECT_TRUE(Decide(filter, fa, fb));
    // The pair is stored as b and a but asked as a and b, so the order of an ignored pair must not
    // matter. The check before it shows that layers 3 and 8 otherwise meet.
    DefaultScene().AddIgnoredPair(&b, &a);
    EXPECT_FALSE(Decide(filter, fa, fb)) << "an ignored pair";

    // An effector with its collider mask decides for its collider: by bit 8 for layer 8, in place of the matrix.
    TestBoxCollider2D& c = make({kRigidbodyDynamic2D, 4}, 120.0f);
    TestEffector2D& effector = Add<TestEffector2D>(c.GetGameObject());
    c.SetEffector(&effector);
    c.SetUsedByEffector(true);
    effector.useColliderMask = true;
    TestBoxCollider2D& d = make({kRigidbodyDynamic2D, 8}, 130.0f);
    // The first mask has only bit 8 set and lets layer 8 through; the second has every bit except
    // that one and refuses it.
    for (const uint32_t mask : {1u << 8, ~(1u << 8)})
    {
        effector.colliderMask = mask;
        EXPECT_EQ(Decide(filter, c.GetFixtures()[0], d.GetFixtures()[0]), mask == (1u << 8)) << mask;
    }
    effector.colliderMask = ~0u;
    // This box is on layer 3 and the effector's collider is on layer 4, a pair the matrix refuses.
    // The full mask lets it through.
    TestBoxCollider2D& e = make({kRigidbodyDynamic2D, 3}, 140.0f);
    EXPECT_TRUE(Decide(filter, c.GetFixtures()[0], e.GetFixtures()[0])) << "the effector overrides the matrix";
    effector.excluded = &e;
    // The excluded collider comes first here, so the effector must also be found when it belongs
    // to the second fixture.
    EXPECT_FALSE(Decide(filter, e.GetFixtures()[0], c.GetFixtures()[0]));

    // A fixture whose collider is disabled never collides.
    Rigidbody2D& loose = NewBody(kRigidbodyDynamic2D, 150.0f, 0.0f);
    // Disabled before it is added, the collider makes no fixture. One is created by hand below,
    // with userData pointing at the collider, to give the filter a fixture whose owner is off.
    TestBoxCollider2D& off = *NewRegisteredObject<TestBoxCollider2D>();
    off.SetEnabled(false);
    loose.GetGameObject().AddComponentInternal(&off);
    r2CircleShape circle;
    r2FixtureDef def;
    def.shape = &circle;
    def.userData = &off;
    r2Fixture* disabled = loose.GetBody()->CreateFixture(&def);
    EXPECT_FALSE(Decide(filter, disabled, fa));
    // The collider did not create this fixture, so the test destroys it itself.
    loose.GetBody()->DestroyFixture(disabled);
}

TEST_F(Collider2DTest, CollidersUsedByTheirBodysCompositeHandItTheirShapesInsteadOfFixtures)
{
    Rigidbody2D& body = NewBody();
    TestCompositeCollider2D& composite = Add<TestCompositeCollider2D>(body.GetGameObject());
    // The flag is set before the box joins the hierarchy, so its shape goes to the composite from
    // the start. The box sits on a child object and reaches the composite through the body above
    // it.
    auto member = [&](float x) -> TestBoxCollider2D& {
        TestBoxCollider2D* box = NewRegisteredObject<TestBoxCollider2D>();
        box->SetUsedByComposite(true);
        NewObject2D(x, 0.0f, 0.0f, body.GetGameObject().GetTransformPtr()).AddComponentInternal(box);
        return *box;
    };
    TestBoxCollider2D& left = member(0.0f);
    TestBoxCollider2D& right = member(0.5f);
    EXPECT_TRUE(left.GetFixtures().empty());
    EXPECT_EQ(left.GetComposite(), &composite);
    ASSERT_EQ(composite.m_Members.size(), 2u);
    // Both boxes are members, and each one regenerated the composite once as it joined.
    EXPECT_EQ(composite.regenerations, 2);

    TestBoxCollider2D& own = AddBox(body.GetGameObject());
    EXPECT_EQ(own.GetFixtures().size(), 1u) << "not used by the composite: fixtures of its own";
    own.SetEnabled(false);
    EXPECT_EQ(composite.regenerations, 2) << "a collider that gave nothing regenerates nothing when it goes";
    right.SetEnabled(false);
    // Unlike the box with its own fixture, this one had given the composite a shape, so taking it
    // out costs a third regeneration.
    EXPECT_EQ(composite.regenerations, 3);
    EXPECT_EQ(composite.m_Members.size(), 1u);

    // A composite on another body's game object is ignored.
    Rigidbody2D& other = NewBody(kRigidbodyDynamic2D, 10.0f, 0.0f);
    TestBoxCollider2D* elsewhere = NewRegisteredObject<TestBoxCollider2D>();
    elsewhere->SetUsedByComposite(true);
    other.GetGameObject().AddComponentInternal(elsewhere);
    // The composite is handed over directly, but it belongs to the first body. The collider
    // refuses it and keeps a fixture of its own, even though it is flagged as used by a composite.
    elsewhere->OnCompositeAdded(composite);
    EXPECT_EQ(elsewhere->GetComposite(), nullptr);
    EXPECT_EQ(elsewhere->GetFixtures().size(), 1u);
    EXPECT_EQ(composite.regenerations, 3);
}
} // namespace Collider2DTests

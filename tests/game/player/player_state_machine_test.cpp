/*
 * Checks the surfer's state machine with hand-set speed, ground, water and power-up flags, from
 * the intro through surfing, jumps, contacts and falls to the continue. A test makes a surfer,
 * puts it into a state with Enter, sets the inputs, and then lets simulated time pass or calls one
 * step of the machine directly. Results are read from the machine's fields and from a text log of
 * what it told its surroundings, so many tests clear the log just before the step they judge.
 * Tables that make a surfer per row destroy it and tick a frame before the next one.
 */
#include <gtest/gtest.h>

#include "game/player/fall_state.hpp"
#include "game/player/fly_board_state.hpp"
#include "game/player/intro_state.hpp"
#include "game/player/player_state_factory.hpp"
#include "game/player/run_state.hpp"
#include "game/player/skid_state.hpp"
#include "game/player/stunt_state.hpp"
#include "game/player/stunt_table.hpp"
#include "game/player/surf_state.hpp"
#include "tests/game/player/player_test_support.hpp"

namespace {

using tl::testing::Lines;
using tl::testing::SurferFixture;

class PlayerStateMachineTest : public SurferFixture {
 protected:
  // Enter takes a state object, while the tables name states by value; this maps one to the other.
  // A value without a case of its own, such as INWAVESTATE, gives the intro, so a table that needs
  // it must add a case here.
  PlayerBaseState& StateOf(PlayerState s) {
    PlayerStateFactory& f = machine->factory();
    switch (s) {
      case PlayerState::SURF: return f.Surf();
      case PlayerState::STUNT: return f.Stunt();
      case PlayerState::RUN: return f.Run();
      case PlayerState::SKID: return f.Skid();
      case PlayerState::FALL: return f.Fall();
      case PlayerState::FLYBOARD: return f.FlyBoard();
      default: return f.Intro();
    }
  }
};

TEST_F(PlayerStateMachineTest, TheFactoryMakesEachStateOnce) {
  MakeSurfer();
  PlayerStateFactory& f = machine->factory();
  // The same address on a second call means that a state's fields outlive a visit: what it stored
  // the last time is still there at the next entry.
  EXPECT_EQ(&f.Surf(), &f.Surf());
  EXPECT_EQ(&f.Fall(), &f.Fall());
  EXPECT_NE(static_cast<PlayerBaseState*>(&f.Surf()), static_cast<PlayerBaseState*>(&f.Run()));
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::INTRO);
}

TEST_F(PlayerStateMachineTest, EachStateChecksItsSwitchesInItsFixedOrder) {
  struct Case {
    PlayerState from;
    const char* ground;
    bool inWater;
    bool hasFlyBoard;
    PlayerState expected;
  } cases[] = {
      // Surf: land first (even out of the water), then a ramp, then leaving the water.
      {PlayerState::SURF, "Land", false, false, PlayerState::RUN},
      {PlayerState::SURF, "Skid", false, false, PlayerState::SKID},
      {PlayerState::SURF, "", false, false, PlayerState::STUNT},
      {PlayerState::SURF, "", true, false, PlayerState::SURF},
      // Stunt: the water first, then land, then a ramp.
      {PlayerState::STUNT, "Land", true, false, PlayerState::SURF},
      {PlayerState::STUNT, "Land", false, false, PlayerState::RUN},
      {PlayerState::STUNT, "Skid", false, false, PlayerState::SKID},
      {PlayerState::STUNT, "", false, false, PlayerState::STUNT},
      // Run: the water, then a ramp.
      {PlayerState::RUN, "Skid", true, false, PlayerState::SURF},
      {PlayerState::RUN, "Skid", false, false, PlayerState::SKID},
      {PlayerState::RUN, "Land", false, false, PlayerState::RUN},
      // Skid: the water, then land; on the ramp or in the air it stays.
      {PlayerState::SKID, "Land", true, false, PlayerState::SURF},
      {PlayerState::SKID, "Land", false, false, PlayerState::RUN},
      {PlayerState::SKID, "", false, false, PlayerState::SKID},
      // Fly board: only the power-up's end leaves it, to land or to the water.
      {PlayerState::FLYBOARD, "Land", false, true, PlayerState::FLYBOARD},
      {PlayerState::FLYBOARD, "Land", false, false, PlayerState::RUN},
      {PlayerState::FLYBOARD, "", false, false, PlayerState::SURF},
      // The fall never switches by itself.
      {PlayerState::FALL, "Land", true, false, PlayerState::FALL},
  };
  MakeSurfer();
  for (const auto& c : cases) {
    // One surfer serves the whole table, so each row first returns to the same start, in the water
    // and off the ground. The row's own inputs are set after Enter, which leaves the decision to
    // the one frame that follows.
    physics->ground = "";
    machine->SetInWater(true);
    Enter(StateOf(c.from));
    physics->ground = c.ground;
    machine->SetInWater(c.inWater);
    hub->hasFlyBoard = c.hasFlyBoard;
    Frames(1);
    EXPECT_EQ(machine->CurrentPlayerState(), c.expected)
        << "from " << static_cast<int>(c.from) << " ground \"" << c.ground << "\" water " << c.inWater;
  }
}

TEST_F(PlayerStateMachineTest, TheControlIsReportedOncePerEdgeButReadEveryFrame) {
  MakeSurfer();
  Enter(machine->factory().Surf());
  machine->joystickOverride = 1.f;
  Frames(30);
  machine->joystickOverride = 0.f;
  Frames(10);
  // The trigger belongs to the change of the stick, not to its position: 30 frames held and 10
  // released give one line each way.
  EXPECT_EQ(std::count(log.begin(), log.end(), "player trigger SurfUp"), 1);
  EXPECT_EQ(std::count(log.begin(), log.end(), "player trigger SurfDown"), 1);
  // Every physics step of the hold pushed up: 30 frames of 1/60 s are 25 steps of 0.02 s.
  EXPECT_GE(std::count(log.begin(), log.end(), "impulse 0.45"), 24);
}

TEST_F(PlayerStateMachineTest, TheSurfForceFollowsTheStickAndStopsWhenFallingFast) {
  MakeSurfer();
  SurfState& surf = machine->factory().Surf();
  Enter(surf);
  // The base impulse is 0.45 here. A tap multiplies it by the stick, so 0.1 gives 0.045; a release
  // with the stick at −1 gives −0.27, which is 0.6 of the base.
  struct Case {
    Response response;
    float stick;
    float vy;
    const char* impulse;  // the impulse line, or "" for none
  } cases[] = {
      {Response::Tap, 1.f, 0.f, "impulse 0.45"},
      {Response::Tap, 0.1f, 0.f, "impulse 0.045"},
      {Response::Release, 0.f, 0.f, "impulse 0"},
      {Response::Release, -1.f, 0.f, "impulse -0.27"},
      {Response::Tap, 1.f, -8.5f, ""},  // faster than 8 down: only the damping acts
  };
  for (const auto& c : cases) {
    log.clear();
    machine->joystickOverride = c.stick;
    physics->v = {0.f, c.vy};
    // Called directly, so that a row is exactly one physics step and the log can be compared as a
    // whole.
    surf.FixedUpdateState(c.response);
    if (*c.impulse) {
      EXPECT_EQ(log, Lines{c.impulse}) << c.stick;
    } else {
      EXPECT_TRUE(log.empty());
      // The damping shows as a speed closer to zero than the −8.5 it started from.
      EXPECT_GT(physics->v.y, -8.5f);
    }
  }
}

TEST_F(PlayerStateMachineTest, AgilityRaisesTheImpulseAndShortensTheDamping) {
  for (int agility : {0, 40, 100}) {
    MakeSurfer(1, agility);
    // Agility 40 gives 0.45 + 0.1 = 0.55 and 0.25 − 0.028 = 0.222; at 100 the values are 0.7 and
    // 0.18.
    EXPECT_FLOAT_EQ(machine->ImpulseValue(), 0.45f + 0.0025f * agility) << agility;
    EXPECT_FLOAT_EQ(machine->ResponseTime(), 0.25f - 0.0007f * agility) << agility;
    tl::Destroy(surferObject);
    Frames(1);
  }
}

TEST_F(PlayerStateMachineTest, TheStuntTableSetsScoreAnimatorNumberAndKind) {
  MakeSurfer();
  // The category tells where a stunt is done: 0 in the air, such as KICKFLIP, and 1 in the wave,
  // such as CARVE. Animator numbers are shared, 1 by AERIAL, VORTASPIN and RODEO, so the number
  // does not identify the stunt.
  struct Row {
    Stunt stunt;
    int score, animatorInt, category;
  } rows[] = {{Stunt::AERIAL, 20, 1, 0},      {Stunt::CARVE, 100, 4, 1},     {Stunt::VORTASPIN, 200, 1, 0},
              {Stunt::BOTTOMTURN, 250, 4, 1}, {Stunt::RODEO, 300, 1, 0},     {Stunt::THREE60, 350, 8, 1},
              {Stunt::NOSERIDE, 400, 5, 1},   {Stunt::KICKFLIP, 450, 2, 0},  {Stunt::TUBERIDE, 100, 7, 1},
              {Stunt::SWITCHSTANCE, 550, 6, 1}, {Stunt::SUPERMAN, 600, 3, 0}};
  for (const auto& r : rows) {
    machine->SetCustomStunt(r.stunt);
    EXPECT_EQ(machine->stuntScore, r.score) << StuntName(r.stunt);
    EXPECT_EQ(machine->customStuntInt, r.animatorInt) << StuntName(r.stunt);
    EXPECT_EQ(machine->stuntCatergoryInt, r.category) << StuntName(r.stunt);
  }
  // NONE keeps the last stunt's values; MEDIUMJUMP sets only the animator number.
  machine->SetCustomStunt(Stunt::NONE);
  // These are the values of SUPERMAN, the last row above; a new row at the end of the table
  // changes what is expected here.
  EXPECT_EQ(machine->stuntScore, 600);
  EXPECT_EQ(machine->customStuntInt, 3);
  machine->SetCustomStunt(Stunt::MEDIUMJUMP);
  // The 600 is still SUPERMAN's. A stored score therefore does not mean that there is something to
  // pay: the medium jumps in the next test land without a popup.
  EXPECT_EQ(machine->stuntScore, 600);
  EXPECT_EQ(machine->customStuntInt, 1);
  EXPECT_EQ(machine->stuntCatergoryInt, 0);
}

TEST_F(PlayerStateMachineTest, TheTakeOffSpeedDecidesTheJump) {
  // A take-off from 7 up to just under 13 is a medium jump, and one above 13 is a big one. Exactly
  // 13 belongs to neither, so it gives no stunt and leaves a booking untouched.
  struct Case {
    const char* name;
    float vy;
    int booked;  // a stunt picked on the selector before the take-off, 0 for none
    Stunt jump;
    // What the machine has stored, as opposed to what this flight performs. The two differ when a
    // booking is kept: with CARVE waiting, the flight is an AERIAL and CARVE stays stored.
    Stunt customAfter;
    float timeScale;
    // True when an air stunt was booked but this take-off did not use it. The waiting CARVE gives
    // false because a wave stunt is booked under a flag of its own.
    bool airStillBooked;
    const char* popup;  // on landing in the water, "" for none
  } cases[] = {
      {"slow", 6.9f, 0, Stunt::NONE, Stunt::NONE, 1.f, false, ""},
      {"from 7", 7.f, 0, Stunt::MEDIUMJUMP, Stunt::MEDIUMJUMP, 1.f, false, ""},
      {"12.9", 12.9f, 0, Stunt::MEDIUMJUMP, Stunt::MEDIUMJUMP, 1.f, false, ""},
      {"exactly 13", 13.f, 0, Stunt::NONE, Stunt::NONE, 1.f, false, ""},
      {"13.1", 13.1f, 0, Stunt::AERIAL, Stunt::AERIAL, 1.f, false, "popup AERIAL 20"},
      {"booked, fast", 13.1f, static_cast<int>(Stunt::KICKFLIP), Stunt::KICKFLIP, Stunt::KICKFLIP, 0.8f, false,
       "popup KICKFLIP 450"},
      {"booked, medium", 12.9f, static_cast<int>(Stunt::KICKFLIP), Stunt::MEDIUMJUMP, Stunt::MEDIUMJUMP, 1.f, true, ""},
      {"booked, exactly 13", 13.f, static_cast<int>(Stunt::SUPERMAN), Stunt::NONE, Stunt::SUPERMAN, 1.f, true, ""},
      // A waiting wave stunt is not overwritten: the jump is an AERIAL of its own.
      {"wave stunt waiting", 13.1f, static_cast<int>(Stunt::CARVE), Stunt::AERIAL, Stunt::CARVE, 1.f, false,
       "popup AERIAL 20"},
  };
  for (const auto& c : cases) {
    MakeSurfer();
    Enter(machine->factory().Surf());
    if (c.booked) machine->OnStuntCollected(c.booked);
    log.clear();
    physics->v = {0.f, c.vy};
    // Out of the water with no ground below, the surf state switches to the stunt state at its
    // next check, and the speed set above is the take-off speed.
    machine->SetInWater(false);
    machine->Update();  // the frame's work only: no physics step between the take-off and the check
    auto& stunt = machine->factory().Stunt();
    ASSERT_EQ(machine->CurrentPlayerState(), PlayerState::STUNT) << c.name;
    EXPECT_EQ(stunt.stunt, c.jump) << c.name;
    EXPECT_EQ(machine->CustomStunt(), c.customAfter) << c.name;
    // In this table slow motion goes with the booked kick flip at 13.1; an AERIAL from the same
    // speed runs at 1.
    EXPECT_FLOAT_EQ(tl::Time::timeScale(), c.timeScale) << c.name;
    EXPECT_EQ(machine->isAirStuntCollected, c.airStillBooked) << c.name;
    // A take-off without a jump sends the same trigger as letting go of the stick, so its absence
    // shows that a jump was chosen.
    EXPECT_EQ(Logged("player trigger SurfDown"), c.jump == Stunt::NONE) << c.name;
    if (c.jump == Stunt::AERIAL) {
      // The missions hear of an AERIAL at the take-off, while its popup waits for the landing
      // below.
      EXPECT_TRUE(Logged("mission 4 1 101")) << c.name;
      EXPECT_TRUE(Logged("player int Stunt 1")) << c.name;
    }
    // Emptied again so that a popup found below must come from the landing.
    log.clear();
    machine->SetInWater(true);
    machine->Update();
    EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF) << c.name;
    const bool popped = std::any_of(log.begin(), log.end(), [](const std::string& l) { return l.rfind("popup", 0) == 0; });
    EXPECT_EQ(popped, *c.popup != 0) << c.name;
    if (*c.popup) EXPECT_TRUE(Logged(c.popup)) << c.name;
    // Landing has to undo the 0.8 of the booked jump; the scale is global and would otherwise slow
    // the rows that follow.
    EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f) << c.name;
    tl::Destroy(surferObject);
    Frames(1);
  }
}

TEST_F(PlayerStateMachineTest, ABookedAirStuntMissedByASlowTakeOffIsDoneByTheNextFastOne) {
  MakeSurfer();
  Enter(machine->factory().Surf());
  machine->OnStuntCollected(static_cast<int>(Stunt::RODEO));
  // 10 lies between 7 and 13, so this flight is a medium jump and the RODEO stays booked.
  physics->v = {0.f, 10.f};
  machine->SetInWater(false);
  machine->Update();
  machine->SetInWater(true);
  machine->Update();
  ASSERT_TRUE(machine->isAirStuntCollected);
  log.clear();
  // Now above 13. The medium jump has replaced the stored custom stunt in the meantime, so the
  // RODEO has to come from the field that kept the booking.
  physics->v = {0.f, 14.f};
  machine->SetInWater(false);
  machine->Update();
  // Done from savedStunt, without slow motion or a voice line.
  EXPECT_EQ(machine->factory().Stunt().stunt, Stunt::RODEO);
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);
  EXPECT_FALSE(machine->isAirStuntCollected);
  EXPECT_TRUE(Logged("mission 4 5 101"));
  EXPECT_FALSE(Logged("sound " + std::to_string(static_cast<int>(SoundType::Stunt_2))));
}

TEST_F(PlayerStateMachineTest, TheStuntClockRunsSlowerForFasterTakeOffsWithinItsRange) {
  struct Case {
    // The rate falls in a straight line from 1 at speed 5 to 0.5 at speed 25: 15 is halfway, so 1
    // − 0.5 × 10 / 20 = 0.75. Speeds outside the range, 2 and 40, take the value of the nearer
    // end.
    float v, rate;
  } cases[] = {{5.f, 1.f}, {15.f, 0.75f}, {25.f, 0.5f}, {2.f, 1.f}, {40.f, 0.5f}};
  for (const auto& c : cases) EXPECT_FLOAT_EQ(StuntClockRate(c.v, 5.f, 25.f), c.rate) << c.v;
}

// --- Contacts -------------------------------------------------------------------------------------

TEST_F(PlayerStateMachineTest, ContactRulesByStateAndProtection) {
  // With contacts switched off the obstacle stays as it was. Against a plain obstacle,
  // invincibility and the shield turn it into a trigger, so the surfer passes through, and no hit
  // is counted. Unprotected, the result depends on the state: surfing and stunts survive a first
  // hit, while a run ends at once.
  struct Case {
    const char* name;
    PlayerState state;
    const char* tag;
    bool collisionOff, invincible, shield;
    PlayerState after;
    bool becameTrigger;
    // A fall and a count are separate things: a death obstacle ends the ride with 0 hits from the
    // surf state but with 1 from a stunt.
    int hits;
  } cases[] = {
      {"surf: switched off", PlayerState::SURF, "Obstacle", true, false, false, PlayerState::SURF, false, 0},
      {"surf: invincible", PlayerState::SURF, "Obstacle", false, true, false, PlayerState::SURF, true, 0},
      {"surf: shield", PlayerState::SURF, "Obstacle", false, false, true, PlayerState::SURF, true, 0},
      {"surf: first hit", PlayerState::SURF, "Obstacle", false, false, false, PlayerState::SURF, true, 1},
      {"surf: death obstacle", PlayerState::SURF, "DeathObstacle", false, false, false, PlayerState::FALL, true, 0},
      {"surf: sea floor stays solid", PlayerState::SURF, "Surface", false, false, true, PlayerState::SURF, false, 0},
      {"surf: sea floor, unprotected", PlayerState::SURF, "Surface", false, false, false, PlayerState::FALL, false, 0},
      {"surf: untagged", PlayerState::SURF, "Untagged", false, false, false, PlayerState::SURF, false, 0},
      {"stunt: shield", PlayerState::STUNT, "Obstacle", false, false, true, PlayerState::STUNT, true, 0},
      {"stunt: first hit stays solid", PlayerState::STUNT, "Obstacle", false, false, false, PlayerState::STUNT, false, 1},
      {"stunt: death obstacle counts", PlayerState::STUNT, "DeathObstacle", false, false, false, PlayerState::FALL, false, 1},
      {"run: invincible", PlayerState::RUN, "Obstacle", false, true, false, PlayerState::RUN, true, 0},
      {"run: unprotected falls", PlayerState::RUN, "Obstacle", false, false, false, PlayerState::FALL, false, 0},
      {"run: ignores death obstacles", PlayerState::RUN, "DeathObstacle", false, false, false, PlayerState::RUN, false, 0},
  };
  for (const auto& c : cases) {
    MakeSurfer();
    // Ground and water are made to fit the state before it is entered, so that its own switch
    // checks have no reason to move the surfer on.
    physics->ground = c.state == PlayerState::RUN ? "Land" : "";
    machine->SetInWater(c.state == PlayerState::SURF);
    Enter(StateOf(c.state));
    // The flag works the other way round from its name: true means that contacts are ignored, as
    // the first row shows.
    hub->hasCollision = c.collisionOff;
    hub->hasShield = c.shield;
    machine->hasInVincibility = c.invincible;
    auto hit = MakeObstacle(c.tag);
    machine->OnCollisionEnter2D(hit.collision);
    EXPECT_EQ(machine->CurrentPlayerState(), c.after) << c.name;
    EXPECT_EQ(hit.collider->isTrigger(), c.becameTrigger) << c.name;
    EXPECT_EQ(machine->ObstacleHitCount, c.hits) << c.name;
    // One contact uses the shield up, also on the sea floor, where the collider stays solid.
    if (c.shield && !c.collisionOff && !c.invincible) {
      EXPECT_FALSE(hub->hasShield) << c.name;
      EXPECT_TRUE(Logged("shield bool Status false")) << c.name;
      EXPECT_TRUE(Logged("hud shield off")) << c.name;
    }
    tl::Destroy(surferObject);
    tl::Destroy(hit.object);
    // The hub outlives the surfer, so destroying the surfer does not clear these flags for the
    // next row.
    hub->hasCollision = false;
    hub->hasShield = false;
    Frames(1);
  }
}

TEST_F(PlayerStateMachineTest, TwoHitsWithinFiveSecondsEndTheRideAndFurtherApartDoNot) {
  // The two gaps lie on either side of the limit. After 4.9 s the first hit still counts and the
  // second makes 2; after 5.1 s it has been forgotten, so the second contact is a first hit again
  // and the count is 1.
  for (float gap : {4.9f, 5.1f}) {
    MakeSurfer();
    Enter(machine->factory().Surf());
    // Two obstacles are needed because a first hit turns the one it touched into a trigger.
    auto first = MakeObstacle("Obstacle", "Cone");
    auto second = MakeObstacle("Obstacle", "Buoy");
    machine->OnCollisionEnter2D(first.collision);
    ASSERT_EQ(machine->ObstacleHitCount, 1);
    EXPECT_TRUE(Logged("mission 2 10 0"));
    Seconds(gap);
    machine->OnCollisionEnter2D(second.collision);
    if (gap < 5.f) {
      EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::FALL) << gap;
      EXPECT_EQ(machine->ObstacleHitCount, 2) << gap;
    } else {
      EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF) << gap;
      EXPECT_EQ(machine->ObstacleHitCount, 1) << gap;
    }
    tl::Destroy(surferObject);
    tl::Destroy(first.object);
    tl::Destroy(second.object);
    Frames(1);
  }
}

TEST_F(PlayerStateMachineTest, OneObstacleTouchingTwoSurferCollidersInOneStepCountsOnce) {
  MakeSurfer();
  Enter(machine->factory().Surf());
  auto hit = MakeObstacle("Obstacle");
  machine->OnCollisionEnter2D(hit.collision);  // the water box
  machine->OnCollisionEnter2D(hit.collision);  // the land capsule, same step
  // Counted twice, a single obstacle would make two hits within five seconds and end the ride.
  EXPECT_EQ(machine->ObstacleHitCount, 1);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
}

TEST_F(PlayerStateMachineTest, AContinueResumesWhereTheFallCameFromButNeverInAStunt) {
  struct Case {
    PlayerState from;
    PlayerState resumed;
    float y;  // after the surfer drops back in
  } cases[] = {{PlayerState::SURF, PlayerState::SURF, 0.f},
               {PlayerState::STUNT, PlayerState::SURF, 0.f},
               {PlayerState::RUN, PlayerState::RUN, 5.f},
               {PlayerState::FLYBOARD, PlayerState::FLYBOARD, 5.f}};
  for (const auto& c : cases) {
    MakeSurfer();
    // The flag is on in all four rows, yet just the last one resumes flying: the state to resume
    // comes from the cached one and not from the power-up.
    hub->hasFlyBoard = true;
    physics->ground = c.from == PlayerState::RUN ? "Land" : "";
    machine->SetInWater(c.from == PlayerState::SURF);
    Enter(StateOf(c.from));
    // The state has to be cached before the switch, since afterwards the current state is the fall
    // itself.
    machine->SetCachedStateOnFall(machine->CurrentState());
    machine->FallStateSwitch();
    ASSERT_EQ(machine->CurrentPlayerState(), PlayerState::FALL);
    machine->ResetCharacterOnRespawn();
    EXPECT_EQ(machine->CurrentPlayerState(), c.resumed) << static_cast<int>(c.from);
    // A continue has two parts: the reset lifts the surfer to 20, and the second call below sets
    // it down at the height that fits the resumed state. Together they count as one respawn.
    EXPECT_FLOAT_EQ(surferObject->transform()->position().y, 20.f);
    EXPECT_TRUE(machine->hasInVincibility);
    machine->SurfStateSwitchOnRespawn();
    EXPECT_FLOAT_EQ(surferObject->transform()->position().y, c.y) << static_cast<int>(c.from);
    EXPECT_EQ(machine->respawnCount, 1);
    tl::Destroy(surferObject);
    Frames(1);
  }
}

TEST_F(PlayerStateMachineTest, InvincibilityAfterAContinueLastsSixSeconds) {
  MakeSurfer();
  Enter(machine->factory().Surf());
  machine->FallStateSwitch();
  machine->ResetCharacterOnRespawn();
  Seconds(5.9f);
  EXPECT_TRUE(machine->hasInVincibility);
  // 5.9 + 0.2 = 6.1 s since the continue, so the two checks enclose the limit with some room for
  // frame rounding.
  Seconds(0.2f);
  EXPECT_FALSE(machine->hasInVincibility);
}

TEST_F(PlayerStateMachineTest, TheFirstFallLeavesTheStuntSelectorAndAFallAfterAContinueResetsIt) {
  MakeSurfer();
  run.bar = 0.4f;
  Enter(machine->factory().Surf());
  machine->OnStuntCollected(static_cast<int>(Stunt::KICKFLIP));
  physics->v = {0.f, 10.f};  // a medium jump: the kick flip stays booked
  machine->SetInWater(false);
  machine->Update();
  log.clear();
  machine->FallStateSwitch();
  // The booking and the selector both survive the first fall, so the kick flip is still there when
  // the ride goes on.
  EXPECT_TRUE(machine->isAirStuntCollected);
  EXPECT_EQ(machine->savedStunt, Stunt::KICKFLIP);
  EXPECT_FALSE(Logged("selector completed"));
  EXPECT_FALSE(Logged("selector buttons off"));
  EXPECT_FLOAT_EQ(tl::Time::timeScale(), 1.f);

  // This continue is what separates the two falls: the first kept the booking, and the next one
  // drops it and switches the selector's buttons off.
  machine->ResetCharacterOnRespawn();
  log.clear();
  machine->FallStateSwitch();
  EXPECT_FALSE(machine->isAirStuntCollected);
  EXPECT_EQ(machine->savedStunt, Stunt::NONE);
  EXPECT_TRUE(Logged("selector buttons off"));
  EXPECT_TRUE(Logged("world energy 1000 1250"));
}

TEST_F(PlayerStateMachineTest, TheEelStrikesOnTheSecondHitAndTheBoardSinksOtherwise) {
  MakeSurfer();
  Enter(machine->factory().Surf());
  auto a = MakeObstacle("Obstacle");
  auto b = MakeObstacle("Obstacle", "Other");
  machine->OnCollisionEnter2D(a.collision);
  // The frames between make these two separate hits, still well within the five seconds that end
  // the ride.
  Frames(2);
  machine->OnCollisionEnter2D(b.collision);
  ASSERT_EQ(machine->CurrentPlayerState(), PlayerState::FALL);
  // The eel's strike: the body stops and the board stays with the character.
  EXPECT_FALSE(Logged("player trigger Fall"));
  EXPECT_EQ(physics->v, glm::vec2(0.f));
  // Emptied first, so that the eel's sound must come from hiding the character and not from the
  // fall before it.
  log.clear();
  machine->HideCharacterOnFall();
  EXPECT_TRUE(Logged("sound " + std::to_string(static_cast<int>(SoundType::Electric_eel_hit))));
}

TEST_F(PlayerStateMachineTest, FallVoiceLinesAdvanceAndWrapForEachGender) {
  for (int gender : {1, 2}) {
    MakeSurfer(1, 0, gender);
    FallState& fall = machine->factory().Fall();
    std::vector<std::string> played;
    for (int i = 0; i < 3; ++i) {
      log.clear();
      // Entering the state directly, without a switch, moves the voice line on by one per call and
      // needs no continue in between.
      fall.EnterState();
      for (auto& l : log)
        if (l.rfind("sound ", 0) == 0) played.push_back(l);
    }
    const auto& list = gender == 1 ? machine->fallDown : machine->f_fallDown;
    ASSERT_EQ(played.size(), 3u) << gender;
    // The index moves on before it is used, so the first line heard is entry 1. The order 1, 0, 1
    // then shows the wrap at the end of the list.
    EXPECT_EQ(played[0], "sound " + std::to_string(list[1]));
    EXPECT_EQ(played[1], "sound " + std::to_string(list[0]));
    EXPECT_EQ(played[2], "sound " + std::to_string(list[1]));
    tl::Destroy(surferObject);
    Frames(1);
  }
}

TEST_F(PlayerStateMachineTest, EmptyVoiceListsPlayNothing) {
  MakeSurfer();
  machine->fallDown.clear();
  machine->CharacterStunt.clear();
  Enter(machine->factory().Surf());
  // Fast enough for a stunt, so that the take-off and the fall after it both run with empty lists.
  // An index into an empty list has nothing to wrap around to, so the choice must be skipped.
  physics->v = {0.f, 14.f};
  machine->SetInWater(false);
  Frames(1);
  machine->FallStateSwitch();
  // rfind with position 0 can match only at the start of the line, so this tests for a prefix.
  for (auto& l : log) EXPECT_NE(l.rfind("sound ", 0), 0u) << l;
}

// --- Fly board ------------------------------------------------------------------------------------

TEST_F(PlayerStateMachineTest, TheFlyBoardKeepsTheSurferInItsBand) {
  MakeSurfer();
  // Without this flag the fly board state would leave again at its next check.
  hub->hasFlyBoard = true;
  Enter(machine->factory().Surf());
  ASSERT_TRUE(machine->FlyBoardStateSwitch());
  FlyBoardState& fly = machine->factory().FlyBoard();
  // With the base impulse of 0.45 this is 0.54.
  const float push = 1.2f * machine->ImpulseValue();
  // Low down the push goes up even on a release: 0.3 at heights 2 and 3.4, and 0.54 at 4. At 9.9
  // the control decides, 0.7 up on a tap or down on a release. At 10.5 the push is −0.54 even on a
  // tap, which brings the surfer back into the band.
  struct Case {
    float y;
    Response response;
    std::string impulse;
  } cases[] = {{2.f, Response::Tap, "impulse 0.3"},
               {3.4f, Response::Release, "impulse 0.3"},
               {4.f, Response::Release, "impulse " + tl::testing::Num(push)},
               {9.9f, Response::Tap, "impulse 0.7"},
               {9.9f, Response::Release, "impulse -0.7"},
               {10.5f, Response::Tap, "impulse " + tl::testing::Num(-push)}};
  for (const auto& c : cases) {
    surferObject->transform()->SetPosition({0.f, c.y, 0.f});
    physics->v = {0.f, 0.f};
    log.clear();
    fly.FixedUpdateState(c.response);
    EXPECT_EQ(log, Lines{c.impulse}) << c.y;
  }
}

TEST_F(PlayerStateMachineTest, TheFlyBoardNeverStartsFromTheFallOrTheIntro) {
  MakeSurfer();
  // A refusal has two halves, the false result and the unchanged state, so both are checked.
  EXPECT_FALSE(machine->FlyBoardStateSwitch());  // still in the intro
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::INTRO);
  Enter(machine->factory().Fall());
  EXPECT_FALSE(machine->FlyBoardStateSwitch());
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::FALL);
}

TEST_F(PlayerStateMachineTest, AForcedSwitchRunsTheOldExitStoppingItsLoop) {
  MakeSurfer();
  hub->hasFlyBoard = true;
  physics->ground = "Land";
  Enter(machine->factory().Run());
  ASSERT_TRUE(machine->FlyBoardStateSwitch());
  // The first line comes from the run's exit and the second from the fly board's entry. A switch
  // forced from outside must go through both, or the dust of the run would stay on in the air.
  EXPECT_TRUE(Logged("dust off"));
  EXPECT_TRUE(Logged("jets strong"));
}

// --- The intro and the in-wave zone --------------------------------------------------------------

TEST_F(PlayerStateMachineTest, TheIntroLetsGoAfterFourSecondsAndStartsTheWorld) {
  MakeSurfer();
  // A kinematic body is not moved by gravity or impulses, so the surfer cannot drop during the
  // intro. The release has to turn this off again, or the surf impulses would have no effect.
  EXPECT_TRUE(physics->kinematic);
  Seconds(3.9f);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::INTRO);
  Seconds(0.2f);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
  EXPECT_FALSE(physics->kinematic);
  EXPECT_TRUE(Logged("player trigger JetSki"));
  EXPECT_TRUE(Logged("world intro released"));
}

TEST_F(PlayerStateMachineTest, TheTutorialIntroLeavesTheWorldToTheTutorial) {
  // Answers yes to the one question asked of it. The hub gets its address, so it must live as long
  // as the run is stepped.
  struct Tutorial : IRunTutorial {
    bool IsGuidingRun() const override { return true; }
  } tutorial;
  hub->isOnBoarding = true;
  hub->runTutorial.Set(&tutorial);
  MakeSurfer();
  Seconds(4.1f);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
  EXPECT_FALSE(Logged("world intro released"));
}

TEST_F(PlayerStateMachineTest, AFirstRunWithoutATutorialStartsTheWorldAsAnyRun) {
  // The flag is the same as in the test above but no tutorial is set, which shows that the flag
  // alone does not hold the world back.
  hub->isOnBoarding = true;
  MakeSurfer();
  Seconds(4.1f);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
  EXPECT_TRUE(Logged("world intro released"));
}

TEST_F(PlayerStateMachineTest, TheInWaveEntryWaitsForTheSurfStateAndABooking) {
  MakeSurfer();
  std::vector<Stunt> collected;
  auto sub = GameManager::OnStuntCollectEvent.Subscribe([&](Stunt s) { collected.push_back(s); });
  tl::GameObject* zone = tl::CreateGameObject("Zone");
  zone->SetTag("InWaveZone");
  auto* zoneCol = zone->AddComponent<tl::BoxCollider2D>();

  // Nothing booked: the zone time passes without a tube ride.
  Enter(machine->factory().Surf());
  machine->OnTriggerEnter2D(zoneCol);
  // The trick starts after 1.5 s in the zone, so 1.6 s would have been long enough had something
  // been booked.
  Seconds(1.6f);
  EXPECT_TRUE(collected.empty());

  // Booked while in the air: the entry waits for the surf state, then raises the tube ride once.
  machine->OnTriggerExit2D(zoneCol);
  // Booking does not raise the event by itself, so what is collected below comes from the entry.
  machine->OnStuntCollected(static_cast<int>(Stunt::TUBERIDE));
  Enter(machine->factory().Stunt());
  // The stunt state returns to surfing as soon as it finds water, so the water goes off before
  // time passes.
  machine->SetInWater(false);
  machine->OnTriggerEnter2D(zoneCol);
  Seconds(1.6f);
  EXPECT_TRUE(collected.empty());
  machine->SetInWater(true);
  // Enough for the stunt state to find the water and switch to surfing, and for the waiting entry
  // to go through.
  Frames(2);
  EXPECT_EQ(machine->CurrentPlayerState(), PlayerState::SURF);
  EXPECT_EQ(collected, std::vector<Stunt>{Stunt::TUBERIDE});

  // From the fall it never happens.
  collected.clear();
  // Leaving and entering again gives the fall a full wait in the zone of its own.
  machine->OnTriggerExit2D(zoneCol);
  Enter(machine->factory().Fall());
  machine->OnTriggerEnter2D(zoneCol);
  Seconds(1.6f);
  EXPECT_TRUE(collected.empty());
}

TEST_F(PlayerStateMachineTest, AWaveStuntWindowWarnsOnceInTheZoneAndIsNotResetThere) {
  MakeSurfer();
  std::vector<bool> zoneEvents;
  auto sub = GameManager::InWaveZoneEvent.Subscribe([&](bool b) { zoneEvents.push_back(b); });
  tl::GameObject* zone = tl::CreateGameObject("Zone");
  zone->SetTag("InWaveZone");
  auto* zoneCol = zone->AddComponent<tl::BoxCollider2D>();
  Enter(machine->factory().Stunt());  // away from the surf state, so the trick does not start
  machine->SetInWater(false);
  physics->ground = "";
  machine->OnStuntCollected(static_cast<int>(Stunt::CARVE));
  // Cleared after the booking, so that the list holds just what the zone itself raises.
  zoneEvents.clear();
  Seconds(8.4f);
  machine->OnTriggerEnter2D(zoneCol);  // 1.6 s left
  // 8.4 + 0.2 = 8.6 s of the ten-second window have passed, so the booking must still stand when
  // the single warning is checked.
  Seconds(0.2f);
  EXPECT_EQ(zoneEvents, std::vector<bool>{true});
  EXPECT_TRUE(machine->isInWaveStuntCollected);
}

TEST_F(PlayerStateMachineTest, ABookedStuntWindowClosesAfterTenSecondsAndFreesTheSelectorASecondLater) {
  MakeSurfer();
  Enter(machine->factory().Surf());
  machine->OnStuntCollected(static_cast<int>(Stunt::SUPERMAN));
  Seconds(9.9f);
  EXPECT_TRUE(machine->isAirStuntCollected);
  Seconds(0.2f);
  EXPECT_FALSE(machine->isAirStuntCollected);
  // The booking ends before the selector is told: at 10.1 s the flag is off and the line still
  // missing, and at 10.1 + 1.05 = 11.15 s it is there.
  EXPECT_FALSE(Logged("selector completed"));
  Seconds(1.05f);
  EXPECT_TRUE(Logged("selector completed"));
  EXPECT_EQ(machine->CustomStunt(), Stunt::NONE);
}

TEST_F(PlayerStateMachineTest, TheWaveSideMirrorsTheSurfAttitudeTargets) {
  MakeSurfer(-1);
  SurfState& surf = machine->factory().Surf();
  // The vectors are compared number by number, so a target must keep the form it has here: −12 and
  // 348 are the same angle but would not be equal.
  EXPECT_EQ(surf.attitude.topTilt, glm::vec3(23, 0, 347));
  EXPECT_EQ(surf.attitude.topMove, glm::vec3(11, 0, -12));
  EXPECT_EQ(surf.attitude.bottomMove, glm::vec3(345, 358, 10));
}

}  // namespace

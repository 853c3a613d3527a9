// The runtime's contract: step order, timers, depth order, type queries, handles, scenes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/scene.hpp"
#include "support/test_game.hpp"

namespace {

using engine::Instance;
using engine::ObjectType;
using engine::Scene;

// The types form a small tree: PSoldier is a PToken, PToken and EToken are both Tokens, and Probe
// stands apart. Each parent is given by address, so a parent has to be declared before its
// children.
constexpr ObjectType kToken{"Token"};
constexpr ObjectType kPToken{"PToken", &kToken};
constexpr ObjectType kPSoldier{"PSoldier", &kPToken};
constexpr ObjectType kEToken{"EToken", &kToken};
constexpr ObjectType kProbe{"Probe"};

std::vector<std::string>* gLog = nullptr;  // test-local trace, reset per test

// Writes one "tag:event" line for each handler it overrides, so a test can compare the exact order
// of calls across several instances.
class Tracer : public Instance {
 public:
  explicit Tracer(std::string tag) : tag_(std::move(tag)) {}
  void onCreate() override { log("create"); }
  void onBeginStep() override { log("begin"); }
  void onTimer(int n) override { log("timer" + std::to_string(n)); }
  void onStep() override { log("step"); }
  void onEndStep() override { log("end"); }
  void onDraw(engine::Renderer&) const override { log("draw"); }
  void onDrawOverlay(engine::Renderer&) const override { log("overlay"); }
  void onSceneStart() override { log("start"); }
  void onSceneEnd() override { log("sceneEnd"); }
  void onDestroy() override { log("destroy"); }
  // Logs the type handed to the handler, not the type of the other instance. The collision test
  // relies on that difference.
  void onCollision(const ObjectType& t, Instance&) override { log("hit " + std::string(t.name())); }

 private:
  // Const because the drawing handlers are const; the line goes out through the global pointer,
  // and nothing is written while that is null.
  void log(const std::string& what) const {
    if (gLog) gLog->push_back(tag_ + ":" + what);
  }
  std::string tag_;
};

// Gives each test a fresh log, platform and game. The platform is declared before the game that is
// built on it, so it also outlives it.
class SceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    gLog = &log;
    game = std::make_unique<testing_support::TestGame>(platform);
  }
  void TearDown() override {
    // The game goes first, while gLog still points at the log, so a handler that ran during its
    // destruction would have somewhere to write.
    game.reset();
    gLog = nullptr;
  }
  // Starts a scene built by `build`.
  Scene& start(std::function<void(Scene&)> build) {
    game->addScene({"test", 30, std::move(build)});
    game->start();
    return game->scene();
  }

  std::vector<std::string> log;
  testing_support::Platform platform;
  std::unique_ptr<testing_support::TestGame> game;
};

TEST_F(SceneTest, StepRunsHandlersInTheFixedOrder) {
  Scene& s = start([](Scene& sc) {
    auto& t = sc.create<Tracer>(kProbe, 0, 0, "a");
    // A timer set to 1 runs out in the very next step, which places its handler between begin and
    // step in the expected list.
    t.setTimer(0, 1);
  });
  // Drops the create and start lines written while the scene was being built.
  log.clear();
  game->step();
  engine::RecordingRenderer r;
  game->draw(r);
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "a:timer0", "a:step", "a:end", "a:draw",
                                           "a:overlay"}));
  (void)s;
}

// Instances without a step handler, among others with it, some made within a phase and some
// destroyed: every step runs the handlers there are, in creation order, the new ones from the
// next phase of theirs on (a handler-less instance is dropped from its phase's walk).
class Spawner : public Tracer {
 public:
  using Tracer::Tracer;
  void onStep() override {
    Tracer::onStep();
    if (spawn-- > 0) scene().create<Tracer>(kProbe, 0, 0, "new" + std::to_string(spawn));
  }
  int spawn = 0;
};

TEST_F(SceneTest, PhasesRunTheHandlersThereAreInCreationOrderAsInstancesComeAndGo) {
  Scene& s = start([](Scene&) {});
  s.create<Instance>(kProbe, 0, 0);  // no handler at all
  auto& a = s.create<Tracer>(kProbe, 0, 0, "a");
  s.create<Instance>(kProbe, 0, 0);
  auto& b = s.create<Spawner>(kProbe, 0, 0, "b");
  b.spawn = 1;
  log.clear();
  game->step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:begin", "b:begin", "a:step", "b:step", "new0:create",
                                           "a:end", "b:end", "new0:end"}));
  log.clear();
  s.destroy(a);
  s.create<Instance>(kProbe, 0, 0);
  game->step();
  EXPECT_EQ(log, (std::vector<std::string>{"a:destroy", "b:begin", "new0:begin", "b:step",
                                           "new0:step", "b:end", "new0:end"}));
  log.clear();
  s.deactivate(b);
  game->step();
  EXPECT_EQ(log, (std::vector<std::string>{"new0:begin", "new0:step", "new0:end"}));
  log.clear();
  s.activate(b.id());
  game->step();
  EXPECT_EQ(log, (std::vector<std::string>{"b:begin", "new0:begin", "b:step", "new0:step", "b:end",
                                           "new0:end"}));
}

TEST_F(SceneTest, CreationRunsCreateAtOnceAndSceneStartAfterAllCreations) {
  start([](Scene& sc) {
    sc.create<Tracer>(kProbe, 0, 0, "a");
    sc.create<Tracer>(kProbe, 0, 0, "b");
  });
  // Both create lines come before either start line, so a start handler can count on the instances
  // made by the builder being there.
  EXPECT_EQ(log, (std::vector<std::string>{"a:create", "b:create", "a:start", "b:start"}));
}

TEST_F(SceneTest, TimerFiresOnceAtZeroAndOnlyAgainWhenReArmed) {
  struct Ticker : Instance {
    int fired = 0;
    bool rearm = false;
    void onTimer(int) override {
      ++fired;
      // Setting the timer from inside its own handler must survive the firing, otherwise the
      // repeating instance would stop after one round.
      if (rearm) setTimer(3, 2);
    }
  };
  Ticker* once = nullptr;
  Ticker* repeating = nullptr;
  start([&](Scene& sc) {
    once = &sc.create<Ticker>(kProbe, 0, 0);
    once->setTimer(3, 2);
    repeating = &sc.create<Ticker>(kProbe, 0, 0);
    repeating->rearm = true;
    repeating->setTimer(3, 2);
  });
  // The first step takes the timer from 2 to 1 and the second from 1 to 0, where it fires.
  game->step();
  EXPECT_EQ(once->fired, 0);
  game->step();
  EXPECT_EQ(once->fired, 1);
  EXPECT_EQ(once->timer(3), engine::kTimerOff);
  // Six more steps make eight in total. With a period of 2, the re-armed timer has fired 8 / 2 = 4
  // times, while the other one stays off.
  for (int i = 0; i < 6; ++i) game->step();
  EXPECT_EQ(once->fired, 1);
  EXPECT_EQ(repeating->fired, 4);  // steps 2, 4, 6, 8
}

// The timer phase walks only the instances that have set a timer, yet fires as a walk over all
// of them in creation order would: a timer started within the phase on an instance the walk has
// passed counts from the next step, one on an instance still ahead counts at once, and one on
// an instance made within the phase (or set before the scene took it) from the next step.
class Starter : public Tracer {
 public:
  using Tracer::Tracer;
  void onTimer(int n) override {
    Tracer::onTimer(n);
    for (Instance* other : others) other->setTimer(0, 1);
    auto& made = scene().create<Tracer>(kProbe, 0, 0, "made");
    made.setTimer(0, 1);
  }
  std::vector<Instance*> others;
};
struct EarlyTimer : Tracer {
  EarlyTimer() : Tracer("early") { setTimer(1, 1); }  // before the scene has it
};

TEST_F(SceneTest, TimersStartedWithinTheTimerPhaseCountAsInCreationOrder) {
  Scene& s = start([](Scene&) {});
  auto& passed = s.create<Tracer>(kProbe, 0, 0, "passed");
  auto& starter = s.create<Starter>(kProbe, 0, 0, "starter");
  auto& ahead = s.create<Tracer>(kProbe, 0, 0, "ahead");
  s.create<EarlyTimer>(kProbe, 0, 0);
  starter.others = {&passed, &ahead};
  starter.setTimer(0, 1);
  log.clear();
  game->step();
  auto timers = [&] {
    std::vector<std::string> fired;
    for (const std::string& line : log)
      if (line.find(":timer") != std::string::npos) fired.push_back(line);
    log.clear();
    return fired;
  };
  EXPECT_EQ(timers(), (std::vector<std::string>{"starter:timer0", "ahead:timer0", "early:timer1"}));
  game->step();
  EXPECT_EQ(timers(), (std::vector<std::string>{"passed:timer0", "made:timer0"}));
}

// Still instances are passed by the motion, collision and animation phases, and keep every
// handler and timer of theirs in its place among the others'.
TEST_F(SceneTest, StillInstancesKeepTheirHandlersAndTimersAmongTheMovingOnes) {
  Scene& s = start([](Scene&) {});
  auto& still = s.create<Tracer>(kProbe, 10, 10, "still");
  still.keepStill();
  still.imageSpeed = 0;
  still.setTimer(2, 1);
  auto& moving = s.create<Tracer>(kProbe, 0, 0, "moving");
  moving.hspeed = 3;
  moving.setTimer(2, 1);
  log.clear();
  game->step();
  still.x = 12;  // its own code moves it
  game->step();
  EXPECT_EQ(log, (std::vector<std::string>{
                     "still:begin", "moving:begin", "still:timer2", "moving:timer2", "still:step",
                     "moving:step", "still:end", "moving:end", "still:begin", "moving:begin",
                     "still:step", "moving:step", "still:end", "moving:end"}));
  EXPECT_DOUBLE_EQ(still.x, 12);
  EXPECT_DOUBLE_EQ(moving.x, 6);
#if !defined(NDEBUG)
  // Checked builds stop the game on a still instance with a speed.
  still.vspeed = 1;
  EXPECT_DEATH(game->step(), "keeps still");
#endif
}

TEST_F(SceneTest, HeldTimerDoesNotAdvance) {
  struct Held : Instance {
    int fired = 0;
    bool hold = true;
    void onTimer(int) override { ++fired; }
    void onStep() override {
      if (hold) holdTimer(0);
    }
  };
  Held* h = nullptr;
  start([&](Scene& sc) {
    h = &sc.create<Held>(kProbe, 0, 0);
    h->setTimer(0, 3);
  });
  // Without the hold, a timer of 3 would fire in the third of these fifty steps.
  for (int i = 0; i < 50; ++i) game->step();
  EXPECT_EQ(h->timer(0), 3);
  // Once the hold ends, the timer goes on from the full 3, so it takes exactly three more steps to
  // fire.
  h->hold = false;
  for (int i = 0; i < 3; ++i) game->step();
  EXPECT_EQ(h->fired, 1);
}

TEST_F(SceneTest, WorldDrawingGoesFromLargestDepthAndCreationOrderBreaksTies) {
  start([](Scene& sc) {
    // Depth is assigned after create has returned, so the drawing order has to follow the current
    // depth and not one noted at creation.
    sc.create<Tracer>(kProbe, 0, 0, "near").depth = -10;
    sc.create<Tracer>(kProbe, 0, 0, "far").depth = 50;
    sc.create<Tracer>(kProbe, 0, 0, "mid1").depth = 0;
    sc.create<Tracer>(kProbe, 0, 0, "mid2").depth = 0;
  });
  log.clear();
  engine::RecordingRenderer r;
  game->draw(r);
  std::vector<std::string> draws;
  // The draw call also logs overlay lines, so the world drawing is picked out by its suffix.
  for (auto& l : log)
    if (l.ends_with(":draw")) draws.push_back(l);
  EXPECT_EQ(draws, (std::vector<std::string>{"far:draw", "mid1:draw", "mid2:draw", "near:draw"}));
}

TEST_F(SceneTest, TypeQueriesIncludeDerivedTypes) {
  Scene& s = start([](Scene& sc) {
    sc.create<Instance>(kPSoldier, 0, 0);
    sc.create<Instance>(kPToken, 0, 0);
    sc.create<Instance>(kEToken, 0, 0);
    sc.create<Instance>(kProbe, 0, 0);
  });
  // The query counts the soldier, the PToken and the EToken through their parents; the probe has
  // no parent and stays out.
  EXPECT_EQ(s.count(kToken), 3u);
  EXPECT_EQ(s.count(kPToken), 2u);
  EXPECT_EQ(s.count(kPSoldier), 1u);
  EXPECT_EQ(s.count(kEToken), 1u);
  EXPECT_TRUE(s.exists(kProbe));
  // A type first created after a query was cached still joins it.
  s.create<Instance>(kEToken, 0, 0);
  EXPECT_EQ(s.count(kToken), 4u);
}

TEST_F(SceneTest, DestroyRunsHandlerAtOnceLeavesQueriesAndStaleIdsResolveToNothing) {
  Scene& s = start([](Scene&) {});
  auto& a = s.create<Tracer>(kPSoldier, 0, 0, "a");
  const engine::InstanceId id = a.id();
  EXPECT_EQ(s.find(id), &a);
  log.clear();
  s.destroy(a);
  EXPECT_EQ(log, (std::vector<std::string>{"a:destroy"}));
  // The id stops resolving as soon as destroy returns, before the following step reclaims the
  // storage.
  EXPECT_EQ(s.find(id), nullptr);
  EXPECT_EQ(s.count(kToken), 0u);
  s.destroy(id);  // twice is harmless
  game->step();   // storage reclaimed; the slot may be reused
  auto& b = s.create<Instance>(kPSoldier, 0, 0);
  // Even if the new instance took over the old slot, the old id must not lead to it. Code may
  // therefore keep an id across steps and check find() for null.
  EXPECT_EQ(s.find(id), nullptr);
  EXPECT_NE(b.id(), id);
  EXPECT_EQ(s.find(engine::kNoInstance), nullptr);
}

TEST_F(SceneTest, DestroyDuringIterationIsSafe) {
  Scene& s = start([](Scene& sc) {
    for (int i = 0; i < 10; ++i) sc.create<Instance>(kPSoldier, i, 0);
  });
  int seen = 0;
  // The callback removes what it is visiting and adds EToken instances, which are Tokens too. Were
  // they visited in the same pass, seen would go beyond 10.
  s.each(kToken, [&](Instance& i) {
    ++seen;
    s.destroy(i);
    s.create<Instance>(kEToken, 0, 0);  // joins later queries, not this one's bucket
  });
  EXPECT_EQ(seen, 10);
  EXPECT_EQ(s.count(kPSoldier), 0u);
  EXPECT_EQ(s.count(kEToken), 10u);
}

TEST_F(SceneTest, DeactivatedInstancesSkipStepsAndQueriesUntilActivated) {
  Scene& s = start([](Scene&) {});
  auto& a = s.create<Tracer>(kPSoldier, 0, 0, "a");
  s.deactivate(a);
  log.clear();
  game->step();
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(s.count(kPSoldier), 0u);
  // Looking up a deactivated instance gives null as if it were gone, yet its id is still good for
  // activate().
  EXPECT_EQ(s.find(a.id()), nullptr);
  s.activate(a.id());
  EXPECT_EQ(s.count(kPSoldier), 1u);
}

TEST_F(SceneTest, MotionBySpeedDirectionAndGravity) {
  Scene& s = start([](Scene&) {});
  auto& a = s.create<Instance>(kProbe, 100, 100);
  a.setMotion(90, 2);  // up
  game->step();
  EXPECT_DOUBLE_EQ(a.x, 100);
  // Direction 90 points up and y grows downwards, so a speed of 2 takes y from 100 to 98.
  EXPECT_DOUBLE_EQ(a.y, 98);
  EXPECT_DOUBLE_EQ(a.yprevious, 100);
  a.setMotion(0, 0);
  a.gravity = 0.5;  // pulls down by default
  game->step();
  // Gravity is added to the speed before the move: vspeed goes 0.5, then 1.0, and y goes 98, 98.5,
  // 99.5.
  game->step();
  EXPECT_DOUBLE_EQ(a.vspeed, 1.0);
  EXPECT_DOUBLE_EQ(a.y, 98 + 0.5 + 1.0);
  EXPECT_NEAR(a.direction(), 270, 1e-9);
}

TEST_F(SceneTest, SceneChangesTakeEffectAtTheEndOfTheStep) {
  game->addScene({"one", 30, [](Scene& sc) { sc.create<Tracer>(kProbe, 0, 0, "one"); }});
  game->addScene({"two", 30, [](Scene& sc) { sc.create<Tracer>(kProbe, 0, 0, "two"); }});
  game->start();
  log.clear();
  game->gotoScene("two");
  // The request is only noted here. Scene one still runs its whole step before its scene end and
  // the creation of two.
  EXPECT_EQ(game->scene().name(), "one");
  game->step();
  EXPECT_EQ(game->scene().name(), "two");
  // Leaving runs scene end, but not destroy handlers.
  EXPECT_EQ(log, (std::vector<std::string>{"one:begin", "one:step", "one:end", "one:sceneEnd",
                                           "two:create", "two:start"}));
  log.clear();
  game->restartScene();
  game->step();
  EXPECT_EQ(log.back(), "two:start");
  // Restarting the game goes back to the first scene added, unlike restartScene, which stayed in
  // two.
  game->restartGame();
  game->step();
  EXPECT_EQ(game->scene().name(), "one");
  game->endGame();
  EXPECT_TRUE(game->ended());
}

TEST_F(SceneTest, CollisionHandlerRunsForOverlappingRegisteredTypes) {
  const auto& box = platform.sprites.add(
      "box", {testing_support::makeImage(10, 10, [](int, int) { return true; })}, 5, 5,
      engine::MaskKind::Box);
  // With the origin at its centre, the 10-pixel box of a spans -5 to 5, that of b at x 8 spans 3
  // to 13 and overlaps it, and that of the third at x 50 spans 45 to 55 and does not.
  Scene& s = start([](Scene&) {});
  auto& a = s.create<Tracer>(kProbe, 0, 0, "a");
  a.sprite = &box;
  // Registers the parent type. The soldier matches through its ancestry, and the handler is told
  // Token, the registered type, which explains the expected "a:hit Token".
  a.collideWith(kToken);
  auto& b = s.create<Instance>(kPSoldier, 8, 0);
  b.sprite = &box;
  auto& far = s.create<Instance>(kEToken, 50, 0);
  far.sprite = &box;
  log.clear();
  game->step();
  EXPECT_EQ(std::count(log.begin(), log.end(), "a:hit Token"), 1);
}

TEST_F(SceneTest, PointerEventsEnterPressReleaseLeave) {
  struct Button : Instance {
    std::vector<std::string> events;
    void onCreate() override { wantsPointer = true, pointerSpace = engine::PointerSpace::Screen; }
    void onPointerEnter() override { events.push_back("enter"); }
    void onPointerLeave() override { events.push_back("leave"); }
    void onPointerPress() override { events.push_back("press"); }
    void onPointerRelease() override { events.push_back("release"); }
  };
  const auto& box = platform.sprites.add(
      "box", {testing_support::makeImage(20, 20, [](int, int) { return true; })}, 0, 0,
      engine::MaskKind::Box);
  Button* btn = nullptr;
  Scene& s = start([&](Scene& sc) {
    // The 20-pixel box has its origin at the corner, so the button covers 100 to 120 both ways:
    // 110, 110 is inside it and 300, 300 is outside.
    btn = &sc.create<Button>(kProbe, 100, 100);
    btn->sprite = &box;
  });
  s.view.x = 500;  // a screen-space control ignores the camera
  auto& in = game->input();
  // Input is followed by a step each time, since the handlers run from the step; one change per
  // step keeps the expected order plain.
  in.pointerMove(110, 110);
  game->step();
  in.buttonDown(engine::MouseButton::Left);
  game->step();
  in.buttonUp(engine::MouseButton::Left);
  game->step();
  in.pointerMove(300, 300);
  game->step();
  EXPECT_EQ(btn->events, (std::vector<std::string>{"enter", "press", "release", "leave"}));
}

// A scene begun under a pointer that rests where the last scene left it: nothing under it is
// entered until the pointer moves; a press there reports the pointer, and counts at once.
TEST_F(SceneTest, APointerRestingFromTheLastSceneIsOverNothingUntilItMovesOrPresses) {
  struct Button : Instance {
    std::vector<std::string> events;
    void onCreate() override { wantsPointer = true, pointerSpace = engine::PointerSpace::Screen; }
    void onPointerEnter() override { events.push_back("enter"); }
    void onPointerPress() override { events.push_back("press"); }
  };
  const auto& box = platform.sprites.add(
      "box", {testing_support::makeImage(20, 20, [](int, int) { return true; })}, 0, 0,
      engine::MaskKind::Box);
  auto& in = game->input();
  in.pointerMove(110, 110);
  Button* btn = nullptr;
  start([&](Scene& sc) {
    btn = &sc.create<Button>(kProbe, 100, 100);
    btn->sprite = &box;
  });
  for (int i = 0; i < 3; ++i) game->step();
  EXPECT_TRUE(btn->events.empty()) << "entered under a resting pointer";
  in.pointerMove(110, 110);  // reported again where it is, as with a press
  in.buttonDown(engine::MouseButton::Left);
  game->step();
  EXPECT_EQ(btn->events, (std::vector<std::string>{"enter", "press"}));
}

}  // namespace

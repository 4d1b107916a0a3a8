#include <gtest/gtest.h>

#include "app/script_player.hpp"
#include "engine/core/engine.hpp"
#include "engine/core/game_object.hpp"
#include "engine/core/scene.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/dropdown.hpp"

namespace {

using tl::ScriptPlayer;

TEST(ScriptPlayerTest, RefusesMalformedScriptsNamingTheLine) {
  struct Case {
    const char* script;
    const char* expected;
  } cases[] = {
      {"wait 3\nfly 1 2\n", "line 2: unknown command \"fly\""},
      {"click 10\n", "line 1: \"click\" takes 2 argument(s)"},
      {"wait soon\n", "line 1: \"soon\" is not a number"},
      {"expect\n", "line 1: \"expect\" takes more argument(s)"},
  };
  for (const Case& c : cases) {
    ScriptPlayer player;
    std::string error;
    EXPECT_FALSE(player.Load(c.script, error)) << c.script;
    EXPECT_EQ(error, c.expected);
  }
}

// The wait uses up frames 0 and 1, the click presses on frame 2 and releases on frame 3, and back
// and text then share frame 4. A line that starts with # is skipped, but a # inside a text command
// is typed as it stands. Frame 5 shows that calling the player after its last command is harmless
// and still returns true.
TEST(ScriptPlayerTest, AClickIsAPressOnOneFrameAndAReleaseOnTheNextAfterTheWait) {
  ScriptPlayer player;
  std::string error;
  ASSERT_TRUE(player.Load("# comment\nwait 2\nclick 5 6\nback\ntext hello # not a comment\n", error)) << error;
  tl::Input input;
  input.StartTextInput();  // as a focused field does
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;
  std::vector<std::string> frames;
  for (int i = 0; i < 6; ++i) {
    input.BeginFrame();
    ASSERT_TRUE(player.BeforeFrame(hooks, 1.f / 60.f));
    std::string f;
    if (input.pointerDown()) f += "down ";
    if (input.pointerUp()) f += "up ";
    if (input.backKeyDown()) f += "back ";
    if (!input.textInput().empty()) f += "text:" + input.textInput();
    frames.push_back(f);
    ASSERT_TRUE(player.AfterFrame(hooks));
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"", "", "down ", "up ", "back text:hello # not a comment", ""}));
  EXPECT_TRUE(player.finished());
}

// The press lands on frame 0, the wait keeps it held through frames 1 to 3, and the release comes
// on frame 4. Each release ends its frame, so the one for the unknown name runs, and fails, on
// frame 5.
TEST(ScriptPlayerTest, PressHoldsTheControlByNameUntilReleased) {
  tl::GameObject* control = nullptr;  // found by name through the engine's scenes
  tl::Engine engine;
  engine.scenes().RegisterScene("game", 1, [&](tl::Scene& scene) { control = scene.CreateGameObject("SurfControl"); });
  engine.scenes().LoadScene("game");
  ScriptPlayer player;
  std::string error;
  ASSERT_TRUE(player.Load("press SurfControl\nwait 3\nrelease SurfControl\nrelease Nowhere\n", error)) << error;
  tl::Input input;
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;
  // This answers with the same point for whatever object it is given, so the failure for "Nowhere"
  // has to come from the lookup by name.
  hooks.locate = [](tl::GameObject*) { return std::optional<glm::vec2>(glm::vec2(100.f, 200.f)); };
  std::vector<std::string> frames;
  bool ok = true;
  for (int i = 0; i < 6 && ok; ++i) {
    input.BeginFrame();
    ok = player.BeforeFrame(hooks, 1.f / 60.f);
    // Recorded before the loop tests ok, so the failing frame adds its own entry, the empty sixth
    // one.
    frames.push_back(std::string(input.pointerDown() ? "down " : "") + (input.pointerHeld() ? "held " : "") +
                     (input.pointerUp() ? "up" : ""));
  }
  EXPECT_EQ(frames, (std::vector<std::string>{"down held ", "held ", "held ", "held ", "up", ""}));
  EXPECT_FALSE(ok);
  EXPECT_EQ(player.error(), "script line 4 (release): no object at \"Nowhere\"");
}

TEST(ScriptPlayerTest, ChooseTakesAnOptionOfAUsableListAndRefusesAnyOther) {
  tl::Dropdown* list = nullptr;
  tl::Engine engine;
  engine.scenes().RegisterScene("bench", 1, [&](tl::Scene& scene) {
    list = scene.CreateGameObject("Hair")->AddComponent<tl::Dropdown>();
    scene.CreateGameObject("Plain");
  });
  engine.scenes().LoadScene("bench");
  list->SetOptions({"0", "1", "2"});
  tl::Input input;
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;
  const struct {
    const char* script;
    bool interactable;
    const char* error;  // empty: it runs
  } cases[] = {
      {"choose Hair 2\n", true, ""},
      {"choose Hair 3\n", true, "script line 1 (choose): \"Hair\" has no option 3 (it has 3)"},
      {"choose Hair 1.5\n", true, "script line 1 (choose): \"Hair\" has no option 1.5 (it has 3)"},
      {"choose Hair 1\n", false, "script line 1 (choose): \"Hair\" cannot be used now"},
      {"choose Plain 0\n", true, "script line 1 (choose): no drop-down list at \"Plain\""},
  };
  for (const auto& c : cases) {
    // The list is shared by all cases; without this reset, the 2 chosen by the first case would
    // still be there when the refused ones expect 0.
    list->SetValueWithoutNotify(0);
    list->SetInteractable(c.interactable);
    ScriptPlayer player;
    std::string error;
    ASSERT_TRUE(player.Load(c.script, error)) << error;
    const bool ok = player.BeforeFrame(hooks, 1.f / 60.f);
    EXPECT_EQ(ok, std::string(c.error).empty()) << c.script;
    EXPECT_EQ(player.error(), c.error) << c.script;
    EXPECT_EQ(list->value(), ok ? 2 : 0) << c.script;
  }
}

TEST(ScriptPlayerTest, ChecksMustHoldAndWaitUntilGivesUp) {
  bool ready = false;
  // The check reads ready by reference, so changing the variable later changes the answer without
  // registering again. Its detail text becomes the end of the error message.
  tl::ScriptChecks::Instance().Register("ready", [&](const std::vector<std::string>&, std::string& detail) {
    detail = "not ready";
    return ready;
  });
  tl::Input input;
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;

  ScriptPlayer failing;
  std::string error;
  ASSERT_TRUE(failing.Load("expect ready\n", error));
  failing.BeforeFrame(hooks, 0);
  EXPECT_FALSE(failing.AfterFrame(hooks));
  EXPECT_EQ(failing.error(), "script line 1 (expect): not ready");

  ScriptPlayer waiting;
  ASSERT_TRUE(waiting.Load("wait_until ready 1s\nexpect ready\n", error));
  // These 30 frames must pass without an error, since a check that does not hold yet only fails
  // wait_until once its limit is over.
  for (int i = 0; i < 30; ++i) {
    waiting.BeforeFrame(hooks, 0);
    ASSERT_TRUE(waiting.AfterFrame(hooks));
  }
  ready = true;
  // One frame is enough to finish both commands: the wait is met and the expect after it is judged
  // in the same AfterFrame.
  waiting.BeforeFrame(hooks, 0);
  EXPECT_TRUE(waiting.AfterFrame(hooks));
  EXPECT_TRUE(waiting.finished());

  ready = false;
  ScriptPlayer timing;
  ASSERT_TRUE(timing.Load("wait_until ready 0.5s\n", error));
  bool ok = true;
  // Every step passed in is 0, so the limit cannot come from adding up frame times. Half a second
  // has to run out within 60 frames, while the 1s wait above had to outlast 30.
  for (int i = 0; i < 60 && ok; ++i) {
    timing.BeforeFrame(hooks, 0);
    ok = timing.AfterFrame(hooks);
  }
  EXPECT_FALSE(ok);
  EXPECT_NE(timing.error().find("still not after"), std::string::npos);
}

// The path names parent and child, separated by a slash. Only the last object is switched off; its
// parent stays active.
TEST(ScriptPlayerTest, HideTakesTheObjectAtAPathOutOfThePictureAndAnUnknownPathFails) {
  tl::Engine engine;
  engine.scenes().RegisterScene("Lobby", 0, nullptr);
  engine.scenes().LoadScene("Lobby");
  tl::GameObject* set = tl::CreateGameObject("Set");
  tl::GameObject* props = tl::CreateGameObject("Props", set->transform());
  tl::Input input;
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;

  ScriptPlayer player;
  std::string error;
  ASSERT_TRUE(player.Load("hide Set/Props\n", error)) << error;
  ASSERT_TRUE(player.BeforeFrame(hooks, 1.f / 60.f));
  EXPECT_FALSE(props->activeSelf());
  EXPECT_TRUE(set->activeSelf());

  ScriptPlayer missing;
  ASSERT_TRUE(missing.Load("hide Set/Nothing\n", error));
  EXPECT_FALSE(missing.BeforeFrame(hooks, 1.f / 60.f));
  EXPECT_EQ(missing.error(), "script line 1 (hide): no object at \"Set/Nothing\"");
  engine.Shutdown();
}

TEST(ScriptPlayerTest, SetAppliesARegisteredSettingAndFailsOnAnUnknownOneOrARefusedValue) {
  std::string applied;
  // A setting refuses a value by returning false with the reason in detail, and it does so before
  // it stores anything. That is why applied still holds "12" after the "fast" case.
  tl::ScriptSettings::Instance().Register("test_speed", [&applied](const std::string& value, std::string& detail) {
    if (value == "fast") {
      detail = "test_speed is a number";
      return false;
    }
    applied = value;
    return true;
  });
  tl::Input input;
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;
  const struct {
    const char* script;
    const char* error;  // "" when the script runs
  } cases[] = {{"set test_speed 12\n", ""},
               {"set test_speed fast\n", "script line 1 (set): test_speed is a number"},
               {"set nothing 1\n", "script line 1 (set): no setting named \"nothing\""}};
  // All three scripts load, the unknown setting included: names and values are judged only when
  // the command runs.
  for (const auto& c : cases) {
    ScriptPlayer player;
    std::string error;
    ASSERT_TRUE(player.Load(c.script, error)) << error;
    EXPECT_EQ(player.BeforeFrame(hooks, 1.f / 60.f), *c.error == '\0') << c.script;
    EXPECT_EQ(player.error(), c.error);
  }
  EXPECT_EQ(applied, "12");
}

TEST(ScriptPlayerTest, ThemeAndBossHandTheirNameToTheGameAndItsRefusalEndsTheScript) {
  tl::Input input;
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;
  std::vector<std::string> asked;
  // An empty string means the name was accepted; any other text is the refusal, which ends the
  // script and becomes its error.
  hooks.theme = [&asked](const std::string& name) -> std::string {
    asked.push_back("theme " + name);
    return name == "Dusk" ? "" : "no theme named \"" + name + "\"";
  };
  hooks.boss = [&asked](const std::string& name) -> std::string {
    asked.push_back("boss " + name);
    return "";
  };
  ScriptPlayer player;
  std::string error;
  ASSERT_TRUE(player.Load("theme Dusk\nboss kraken\ntheme Noon\n", error)) << error;
  // A single call carries out all three commands, since neither theme nor boss ends the frame. The
  // refused name is still in the list because the hook is asked before the player can fail.
  EXPECT_FALSE(player.BeforeFrame(hooks, 1.f / 60.f));
  EXPECT_EQ(asked, (std::vector<std::string>{"theme Dusk", "boss kraken", "theme Noon"}));
  EXPECT_EQ(player.error(), "script line 3 (theme): no theme named \"Noon\"");
}

TEST(ScriptPlayerTest, StuntEnergySetsTheRunsBarAndFailsWithoutARun) {
  tl::Input input;
  ScriptPlayer::Hooks hooks;
  hooks.input = &input;
  std::vector<float> bar;
  hooks.stuntEnergy = [&](float v) {
    bar.push_back(v);
    return true;
  };
  ScriptPlayer player;
  std::string error;
  // The argument is checked as a number by Load, before the hook could be called. The same player
  // then loads a good script, so a failed Load does not spoil it.
  ASSERT_FALSE(player.Load("stunt_energy full\n", error));
  EXPECT_EQ(error, "line 1: \"full\" is not a number");
  ASSERT_TRUE(player.Load("stunt_energy 0.6\n", error)) << error;
  ASSERT_TRUE(player.BeforeFrame(hooks, 1.f / 60.f));
  EXPECT_EQ(bar, std::vector<float>{0.6f});

  // Returning false is how the hook reports that there is no bar to set; the player turns that
  // into the script's error.
  hooks.stuntEnergy = [](float) { return false; };  // no run is on
  ScriptPlayer lobby;
  ASSERT_TRUE(lobby.Load("stunt_energy 1\n", error));
  EXPECT_FALSE(lobby.BeforeFrame(hooks, 1.f / 60.f));
  EXPECT_EQ(lobby.error(), "script line 1 (stunt_energy): the run has no stunt bar");
}

}  // namespace

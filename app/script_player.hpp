#pragma once
// Timed input for driving the game without a player, one command per line ('#' starts a comment):
//
//   wait 30                 frames
//   wait_s 1.5              seconds of game frames (1/60 s each when headless)
//   down 640 360 | up 640 360 | click 640 360        pointer at screen pixels
//   tap Lobby/Canvas/Popup/Yes                        click the middle of the object at a scene path
//   choose Canvas/Parts/Hair 2                        pick option 2 (from 0) of the drop-down list at a path
//   press RunCanvas/InGameUIScreen/SurfControl        pointer down at the middle of an object, held
//   release RunCanvas/InGameUIScreen/SurfControl      pointer up there
//   hide LobbyCanvas/Screens/MainMenu/Crab            deactivate the object at a scene path
//   set endless_life 1      sets a named run value (game code registers them)
//   back                    the device back key
//   text hello@example.com  typed text (the rest of the line)
//   type_file /tmp/code     wait until the file exists, then type what it holds (a test hands a value in)
//   key 42                  a key by SDL scancode (42 is backspace)
//   screenshot out.png      the frame just drawn
//   expect screen MainMenu  a named check must hold now
//   wait_until screen MainMenu 20s  wait (up to 20 s, default 30) until a check holds
//   quit
//
// A failed check or an unknown command ends the script with an error.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

namespace tl {

class GameObject;
class Input;

/// Named conditions the script can test ("screen MainMenu"). Game code registers them.
class ScriptChecks {
 public:
  using Check = std::function<bool(const std::vector<std::string>& args, std::string& detail)>;
  static ScriptChecks& Instance();
  void Register(const std::string& name, Check check);
  /// False with `detail` when the check is unknown or does not hold.
  bool Run(const std::string& name, const std::vector<std::string>& args, std::string& detail) const;

 private:
  std::map<std::string, Check> checks_;
};

/// Named values the script can set up ("set endless_life 1"). Game code registers them.
class ScriptSettings {
 public:
  /// Applies `value`; false with `detail` when the value is malformed or cannot be set now.
  using Setter = std::function<bool(const std::string& value, std::string& detail)>;
  static ScriptSettings& Instance();
  void Register(const std::string& name, Setter setter);
  /// False with `detail` when the setting is unknown or refused the value.
  bool Apply(const std::string& name, const std::string& value, std::string& detail) const;

 private:
  std::map<std::string, Setter> setters_;
};

struct ScriptCommand {
  int line = 0;
  std::string verb;
  std::vector<std::string> args;
  std::string rest;  ///< everything after the verb, for `text`
};

class ScriptPlayer {
 public:
  struct Hooks {
    Input* input = nullptr;
    /// Writes the last drawn frame; returns an error text or "".
    std::function<std::string(const std::string& path)> screenshot;
    /// The screen point (px) of an object, for `tap`.
    std::function<std::optional<glm::vec2>(GameObject*)> locate;
    std::function<void()> quit;
    /// Moves the run's world to the theme called `name`; returns an error text or "".
    std::function<std::string(const std::string& name)> theme;
    /// Lays only the boss whose template key ends in `name` from now on; returns an error text or "".
    std::function<std::string(const std::string& name)> boss;
    /// Sets the run's stunt bar (0 to 1) as ridden distance would; false when no run has one.
    std::function<bool(float)> stuntEnergy;
  };

  /// Parses a script; false with `error` (naming the line) for a malformed one.
  bool Load(const std::string& text, std::string& error);
  /// Runs what is due before the frame with this frame time. Returns false once the script failed.
  bool BeforeFrame(const Hooks& hooks, float frameSeconds);
  /// Runs what is due after the frame was drawn (screenshots, checks).
  bool AfterFrame(const Hooks& hooks);
  bool finished() const { return next_ >= commands_.size() && !pendingUp_; }
  const std::string& error() const { return error_; }

 private:
  bool Execute(const ScriptCommand& c, const Hooks& hooks, bool afterFrame, bool& advance);
  std::vector<ScriptCommand> commands_;
  std::size_t next_ = 0;
  int waitFrames_ = 0;
  float waitSeconds_ = 0;
  float untilElapsed_ = 0;
  bool pendingUp_ = false;
  glm::vec2 upAt_{0.f};
  std::string error_;
};

}  // namespace tl

/*
 * Turns a text script into commands once, then feeds them to the game frame by frame through one
 * cursor that both frame calls share. The caller runs Load, then for each frame BeforeFrame, the
 * frame itself and AfterFrame. BeforeFrame sends input, changes settings and counts waits, while
 * AfterFrame takes pictures and tests checks; each stops at a command that belongs to the other,
 * so the script's order holds across both. The first failure is kept as the error text, and from
 * then on both calls return false. Checks and settings are found by name in two process-wide
 * registries.
 */
#include "app/script_player.hpp"

#include <fstream>
#include <iterator>
#include <sstream>

#include "engine/core/game_object.hpp"
#include "engine/input/input.hpp"
#include "engine/ui/dropdown.hpp"

namespace tl {

ScriptChecks& ScriptChecks::Instance() {
  static ScriptChecks checks;
  return checks;
}

// Registering a name again replaces the earlier check, so the last one wins.
void ScriptChecks::Register(const std::string& name, Check check) { checks_[name] = std::move(check); }

bool ScriptChecks::Run(const std::string& name, const std::vector<std::string>& args, std::string& detail) const {
  auto it = checks_.find(name);
  if (it == checks_.end()) {
    detail = "no check named \"" + name + "\"";
    return false;
  }
  return it->second(args, detail);
}

ScriptSettings& ScriptSettings::Instance() {
  static ScriptSettings settings;
  return settings;
}

void ScriptSettings::Register(const std::string& name, Setter setter) { setters_[name] = std::move(setter); }

bool ScriptSettings::Apply(const std::string& name, const std::string& value, std::string& detail) const {
  auto it = setters_.find(name);
  if (it == setters_.end()) {
    detail = "no setting named \"" + name + "\"";
    return false;
  }
  return it->second(value, detail);
}

namespace {
// Argument counts by verb: zero or more means exactly that many, -1 accepts any number, and -2
// needs at least one, the name of the check.
const std::map<std::string, int> kArity = {
    {"wait", 1}, {"wait_s", 1}, {"down", 2}, {"up", 2}, {"click", 2}, {"tap", 1}, {"choose", 2}, {"press", 1}, {"release", 1},
    {"hide", 1}, {"set", 2}, {"back", 0}, {"theme", 1}, {"boss", 1},
    {"stunt_energy", 1},
    {"text", -1}, {"type_file", 1}, {"key", 1}, {"screenshot", 1}, {"expect", -2}, {"wait_until", -2}, {"quit", 0}};

// Succeeds only when the whole word is a number: "12px" stops after two characters and is refused.
// std::stof throws on words with no number and on values out of range, and both end as false here.
bool ParseFloat(const std::string& s, float& out) {
  try {
    std::size_t used = 0;
    out = std::stof(s, &used);
    return used == s.size();
  } catch (...) {
    return false;
  }
}
}  // namespace

bool ScriptPlayer::Load(const std::string& text, std::string& error) {
  commands_.clear();
  next_ = 0;
  std::istringstream in(text);
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    // A line that starts with "text" in its first column keeps its '#', so that the character can
    // be typed; on other lines the rest is cut off.
    if (auto hash = line.find('#'); hash != std::string::npos && line.rfind("text", 0) != 0) line.erase(hash);
    std::istringstream words(line);
    ScriptCommand c;
    c.line = number;
    // Blank and comment-only lines give no command but were counted above, so errors still name
    // the line as it stands in the script.
    if (!(words >> c.verb)) continue;
    std::string w;
    while (words >> w) c.args.push_back(w);
    auto pos = line.find(c.verb) + c.verb.size();
    // Skips just one separator after the verb, so further spaces are kept as typed text: "text  a"
    // with two spaces gives " a".
    c.rest = pos < line.size() ? line.substr(pos + 1) : "";
    auto arity = kArity.find(c.verb);
    if (arity == kArity.end()) {
      error = "line " + std::to_string(number) + ": unknown command \"" + c.verb + "\"";
      return false;
    }
    const int n = arity->second;
    const int have = static_cast<int>(c.args.size());
    if ((n >= 0 && have != n) || (n == -2 && have < 1)) {
      error = "line " + std::to_string(number) + ": \"" + c.verb + "\" takes " + (n >= 0 ? std::to_string(n) : "more") + " argument(s)";
      return false;
    }
    float f;
    // Execute converts these arguments with std::stof and no try block, so a word that would make
    // it throw has to be refused here.
    if ((c.verb == "wait" || c.verb == "wait_s" || c.verb == "key" || c.verb == "down" || c.verb == "up" || c.verb == "click" ||
         c.verb == "stunt_energy")) {
      for (auto& a : c.args) {
        if (!ParseFloat(a, f)) {
          error = "line " + std::to_string(number) + ": \"" + a + "\" is not a number";
          return false;
        }
      }
    }
    commands_.push_back(std::move(c));
  }
  return true;
}

// Runs one command in the phase given by `afterFrame`. The result is false only on failure; a
// command that must be tried again next frame returns true with `advance` false, which leaves the
// cursor on it.
bool ScriptPlayer::Execute(const ScriptCommand& c, const Hooks& hooks, bool afterFrame, bool& advance) {
  advance = true;
  auto fail = [&](const std::string& why) {
    error_ = "script line " + std::to_string(c.line) + " (" + c.verb + "): " + why;
    return false;
  };
  const bool afterOnly = c.verb == "screenshot" || c.verb == "expect" || c.verb == "wait_until";
  // A command met in the wrong phase is left in place for the other call, with no error.
  if (afterOnly != afterFrame) {
    advance = false;
    return true;
  }
  if (c.verb == "wait") {
    // Zero means that no wait is under way, so the count is loaded on the first call. "wait 3"
    // counts 2, 1, 0 over three frames and lets the cursor move on in the third.
    if (waitFrames_ == 0) waitFrames_ = static_cast<int>(std::stof(c.args[0]));
    if (--waitFrames_ > 0) advance = false;
    return true;
  }
  if (c.verb == "wait_s") {
    waitSeconds_ += 1.f / 60.f;
    // The small margin absorbs rounding in the summed sixtieths, so "wait_s 0.05" ends on its
    // third call and does not slip to a fourth.
    if (waitSeconds_ + 1e-6f < std::stof(c.args[0])) {
      advance = false;
    } else {
      waitSeconds_ = 0;
    }
    return true;
  }
  Input* in = hooks.input;
  auto xy = [&] { return glm::vec2(std::stof(c.args[0]), std::stof(c.args[1])); };
  if (c.verb == "down") {
    in->PointerDown(xy());
  } else if (c.verb == "up") {
    in->PointerUp(xy());
  } else if (c.verb == "click") {
    in->PointerDown(xy());
    // The release is left to the next BeforeFrame, so the game gets a whole frame with the pointer
    // down.
    pendingUp_ = true;
    upAt_ = xy();
  } else if (c.verb == "tap") {
    GameObject* go = GameObject::Find(c.args[0]);
    if (!go) return fail("no object at \"" + c.args[0] + "\"");
    if (!go->activeInHierarchy()) return fail("\"" + c.args[0] + "\" is not active");
    auto at = hooks.locate ? hooks.locate(go) : std::nullopt;
    if (!at) return fail("\"" + c.args[0] + "\" has no place on screen");
    in->PointerDown(*at);
    pendingUp_ = true;
    upAt_ = *at;
  } else if (c.verb == "choose") {
    GameObject* go = GameObject::Find(c.args[0]);
    Dropdown* list = go ? go->GetComponent<Dropdown>() : nullptr;
    if (!list) return fail("no drop-down list at \"" + c.args[0] + "\"");
    if (!go->activeInHierarchy() || !list->IsInteractable()) return fail("\"" + c.args[0] + "\" cannot be used now");
    float option = -1;
    // Only whole numbers inside the list pass: 1.5 differs from its truncated value 1, and with
    // three options 2 is accepted and 3 refused. The sign is tested before the cast to an unsigned
    // size.
    if (!ParseFloat(c.args[1], option) || option < 0 || option != static_cast<float>(static_cast<int>(option)) ||
        static_cast<std::size_t>(option) >= list->options().size()) {
      return fail("\"" + c.args[0] + "\" has no option " + c.args[1] + " (it has " +
                  std::to_string(list->options().size()) + ")");
    }
    list->SetValue(static_cast<int>(option));
  } else if (c.verb == "press" || c.verb == "release") {
    GameObject* go = GameObject::Find(c.args[0]);
    if (!go) return fail("no object at \"" + c.args[0] + "\"");
    // Only a press needs an active object, so one that went inactive while held can still be
    // released, provided a point is found for it.
    if (c.verb == "press" && !go->activeInHierarchy()) return fail("\"" + c.args[0] + "\" is not active");
    auto at = hooks.locate ? hooks.locate(go) : std::nullopt;
    if (!at) return fail("\"" + c.args[0] + "\" has no place on screen");
    if (c.verb == "press") {
      in->PointerDown(*at);
    } else {
      in->PointerUp(*at);
    }
  } else if (c.verb == "hide") {
    // Takes an object out of the picture, for pictures compared across runs whose timing differs.
    GameObject* go = GameObject::Find(c.args[0]);
    if (!go) return fail("no object at \"" + c.args[0] + "\"");
    go->SetActive(false);
  } else if (c.verb == "set") {
    std::string detail;
    if (!ScriptSettings::Instance().Apply(c.args[0], c.args[1], detail)) return fail(detail);
  } else if (c.verb == "theme") {
    const std::string error = hooks.theme ? hooks.theme(c.args[0]) : "themes cannot be changed here";
    if (!error.empty()) return fail(error);
  } else if (c.verb == "boss") {
    const std::string error = hooks.boss ? hooks.boss(c.args[0]) : "bosses cannot be chosen here";
    if (!error.empty()) return fail(error);
  } else if (c.verb == "stunt_energy") {
    if (!hooks.stuntEnergy || !hooks.stuntEnergy(std::stof(c.args[0]))) return fail("the run has no stunt bar");
  } else if (c.verb == "back") {
    in->PressBackKey();
  } else if (c.verb == "text") {
    in->AddText(c.rest);
  } else if (c.verb == "type_file") {
    std::ifstream file(c.args[0]);
    if (!file) {
      // A missing file is looked for again on each frame, counted as 1/60 s, until more than 60 s
      // have added up. The counter is shared with wait_until, which works because one command runs
      // at a time and each clears it on success.
      untilElapsed_ += 1.f / 60.f;
      if (untilElapsed_ > 60.f) return fail("no file " + c.args[0] + " after 60 s");
      advance = false;
      return true;
    }
    untilElapsed_ = 0;
    std::string value((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    while (!value.empty() && (value.back() == '\n' || value.back() == '\r' || value.back() == ' ')) value.pop_back();
    in->AddText(value);
  } else if (c.verb == "key") {
    in->PressKey(static_cast<int>(std::stof(c.args[0])));
  } else if (c.verb == "screenshot") {
    std::string err = hooks.screenshot ? hooks.screenshot(c.args[0]) : "no renderer";
    if (!err.empty()) return fail(err);
  } else if (c.verb == "expect" || c.verb == "wait_until") {
    // The first argument names the check; the check itself receives only the words after it.
    std::vector<std::string> args(c.args.begin() + 1, c.args.end());
    float timeout = 30.f;
    // A last word like "20s" is the time-out of wait_until.
    if (c.verb == "wait_until" && !args.empty() && args.back().size() > 1 && args.back().back() == 's') {
      float t;
      // "20s" parses as 20 and is removed, so the check never sees it. A word such as "stats" also
      // ends in s but does not parse, and stays an argument.
      if (ParseFloat(args.back().substr(0, args.back().size() - 1), t)) {
        timeout = t;
        args.pop_back();
      }
    }
    std::string detail;
    if (!ScriptChecks::Instance().Run(c.args[0], args, detail)) {
      // This is where the two verbs part: expect fails on the first miss, while wait_until holds
      // the cursor and tries again after the next frame.
      if (c.verb == "expect") return fail(detail.empty() ? "the check does not hold" : detail);
      untilElapsed_ += 1.f / 60.f;
      if (untilElapsed_ > timeout) return fail("still not after " + std::to_string(timeout) + " s: " + detail);
      advance = false;
      return true;
    }
    untilElapsed_ = 0;
  } else if (c.verb == "quit") {
    if (hooks.quit) hooks.quit();
  }
  return true;
}

bool ScriptPlayer::BeforeFrame(const Hooks& hooks, float) {
  if (!error_.empty()) return false;
  // The owed release takes up this whole frame, and no command runs beside it. finished() also
  // stays false until it has been sent.
  if (pendingUp_) {
    // A click is a press on one frame and a release on the next.
    hooks.input->PointerUp(upAt_);
    pendingUp_ = false;
    return true;
  }
  // Commands such as set, text or choose run on within one frame, until one holds the cursor or
  // ends the batch below.
  while (next_ < commands_.size()) {
    bool advance = true;
    if (!Execute(commands_[next_], hooks, false, advance)) return false;
    if (!advance) break;
    ++next_;
    const std::string& v = commands_[next_ - 1].verb;
    // Pointer commands and completed waits end the batch, so the game runs a frame before the next
    // input. After "wait 3" a tap therefore goes out on the fourth frame.
    if (v == "click" || v == "tap" || v == "press" || v == "release" || v == "down" || v == "up" || v == "wait" ||
        v == "wait_s") {
      break;
    }
  }
  return true;
}

bool ScriptPlayer::AfterFrame(const Hooks& hooks) {
  if (!error_.empty()) return false;
  while (next_ < commands_.size()) {
    bool advance = true;
    const ScriptCommand& c = commands_[next_];
    // Stops at the first command meant for BeforeFrame. Checks and pictures in a row are handled
    // after the same frame, as long as each one succeeds.
    if (c.verb != "screenshot" && c.verb != "expect" && c.verb != "wait_until") break;
    if (!Execute(c, hooks, true, advance)) return false;
    if (!advance) break;
    ++next_;
  }
  return true;
}

}  // namespace tl

/*
 * Plays an ad service on a script: queued outcomes decide how loads and shows turn out, and
 * countdowns stand in for the waiting. Load takes the next outcome for its ad kind and starts a
 * countdown, Tick runs it down and raises the result, and Show hands a ready ad to the current
 * presenter. Each kind has one slot, which goes from Loading to Ready to Showing and is Empty
 * again once the ad closes or fails. Initialize has to complete through Tick before Load is
 * called, or that load fails.
 */
#include "engine/services/simulated_ad_provider.hpp"

#include <cctype>
#include <charconv>
#include <memory>
#include <vector>

#include "engine/platform/log.hpp"

namespace tl {

namespace {

std::string_view Trim(std::string_view s) {
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
  while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
  return s;
}

bool ReadCode(std::string_view word, std::string_view prefix, int& code) {
  if (word.substr(0, prefix.size()) != prefix) return false;
  const std::string_view digits = word.substr(prefix.size());
  int value = 0;
  auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
  // The number must fill the rest of the word, so load-fail:12x is refused, and so is 0, because
  // it stands for success. code is left alone on failure, which lets Parse try one prefix after
  // the other.
  if (ec != std::errc() || end != digits.data() + digits.size() || value == 0) return false;
  code = value;
  return true;
}

}  // namespace

bool AdOutcome::Parse(std::string_view words, AdOutcome& out, std::string& error) {
  AdOutcome outcome;
  words = Trim(words);
  while (!words.empty()) {
    const std::size_t space = words.find_first_of(" \t");
    const std::string_view word = words.substr(0, space);
    words = space == std::string_view::npos ? std::string_view() : Trim(words.substr(space));
    if (word == "fill") {
      // Later words override earlier ones: "load-fail:3 fill" ends with no load error.
      outcome.loadError = 0;
    } else if (word == "watch") {
      outcome.viewer = AdViewer::Watch;
    } else if (word == "skip") {
      outcome.viewer = AdViewer::Skip;
    } else if (word == "click") {
      outcome.viewer = AdViewer::Click;
    } else if (word == "player") {
      outcome.viewer = AdViewer::Player;
    } else if (word == "reward-before-close") {
      outcome.rewardAfterClose = false;
    } else if (word == "reward-after-close") {
      outcome.rewardAfterClose = true;
    } else if (!ReadCode(word, "load-fail:", outcome.loadError) &&
               !ReadCode(word, "display-fail:", outcome.displayError)) {
      error = "unknown ad outcome \"" + std::string(word) + "\"";
      return false;
    }
  }
  // Written at the end, so a bad word leaves the caller's outcome as it was.
  out = outcome;
  return true;
}

bool SimulatedAdProvider::LoadScript(std::string_view text, std::string& error) {
  // Outcomes gather here first, so an error on a later line queues none of the earlier ones.
  std::vector<std::pair<AdUnitKind, AdOutcome>> parsed;
  int lineNumber = 0;
  while (!text.empty()) {
    ++lineNumber;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    line = Trim(line.substr(0, line.find('#')));
    if (line.empty()) continue;
    const std::size_t colon = line.find(':');
    const std::string_view kindName = colon == std::string_view::npos ? line : Trim(line.substr(0, colon));
    AdUnitKind kind;
    if (kindName == "rewarded") {
      kind = AdUnitKind::Rewarded;
    } else if (kindName == "interstitial") {
      kind = AdUnitKind::Interstitial;
    } else {
      error = "line " + std::to_string(lineNumber) + ": starts with rewarded: or interstitial:";
      return false;
    }
    AdOutcome outcome;
    std::string why;
    if (colon == std::string_view::npos || !AdOutcome::Parse(line.substr(colon + 1), outcome, why)) {
      error = "line " + std::to_string(lineNumber) + ": " + (why.empty() ? "no outcome after the colon" : why);
      return false;
    }
    parsed.emplace_back(kind, outcome);
  }
  for (auto& [kind, outcome] : parsed) Script(kind, outcome);
  return true;
}

bool SimulatedAdProvider::IsValidSdkKey(std::string_view key) {
  if (key.size() != kSdkKeyLength) return false;
  for (char c : key)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_') return false;
  return true;
}

bool SimulatedAdProvider::IsValidUnitId(std::string_view id) {
  if (id.size() != kUnitIdLength) return false;
  for (char c : id)
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
  return true;
}

void SimulatedAdProvider::Initialize(const std::string& sdkKey) {
  if (initializing || initialized) return;
  // A refused key leaves both flags clear, so Initialize can be called again with another.
  if (!IsValidSdkKey(sdkKey)) {
    Log::Error("The ad service refused its key: it is not 86 letters, digits and underscores");
    return;
  }
  initializing = true;
  initLeft = latency;
}

void SimulatedAdProvider::Load(AdUnitKind kind, const std::string& unitId) {
  Unit& unit = units[Index(kind)];
  if (unit.slot == Slot::Loading || unit.slot == Slot::Showing) return;
  unit.slot = Slot::Loading;
  unit.loadLeft = latency;
  unit.rewardPending = false;
  // Each load takes the next scripted outcome; a used-up script fills and leaves the ad to the player.
  auto& queue = script[Index(kind)];
  unit.outcome = queue.empty() ? AdOutcome{} : queue.front();
  if (!queue.empty()) queue.pop_front();
  // Settled now and reported by Tick: a load begun before initialization fails even if that
  // completes during the countdown. The scripted outcome is used up in either case.
  pendingLoadErrors[Index(kind)] = !initialized ? AdError::kNotInitialized
                                   : !IsValidUnitId(unitId) ? AdError::kInvalidUnit
                                                            : unit.outcome.loadError;
}

bool SimulatedAdProvider::IsReady(AdUnitKind kind) const { return units[Index(kind)].slot == Slot::Ready; }

void SimulatedAdProvider::Tick(float realSeconds) {
  if (initializing) {
    initLeft -= realSeconds;
    if (initLeft <= 0.f) {
      initializing = false;
      initialized = true;
      OnInitialized.Raise();
    }
  }
  for (AdUnitKind kind : {AdUnitKind::Rewarded, AdUnitKind::Interstitial}) {
    Unit& unit = units[Index(kind)];
    if (unit.slot != Slot::Loading) continue;
    // With a latency of 1 s and ticks of 0.4 s the time left goes 0.6, 0.2, -0.2, and the third
    // tick reports.
    unit.loadLeft -= realSeconds;
    if (unit.loadLeft > 0.f) continue;
    if (const int error = pendingLoadErrors[Index(kind)]) {
      // The slot changes before the event, so a listener may call Load again from inside it.
      unit.slot = Slot::Empty;
      OnLoadFailed.Raise(kind, error);
    } else {
      unit.slot = Slot::Ready;
      OnLoaded.Raise(kind);
    }
  }
}

void SimulatedAdProvider::Show(AdUnitKind kind) {
  Unit& unit = units[Index(kind)];
  if (unit.slot != Slot::Ready) {
    OnDisplayFailed.Raise(kind, AdError::kNotReady);
    return;
  }
  AdPresenter* presenter = AdPresenter::Current();
  // A scripted display error takes precedence over a missing presenter. Either way the ad is spent
  // and has to be loaded anew.
  const int error = unit.outcome.displayError ? unit.outcome.displayError : presenter ? 0 : AdError::kNoPresenter;
  if (error) {
    unit.slot = Slot::Empty;
    if (!presenter) Log::Warn("No on-screen ad view is installed; the ad cannot show");
    OnDisplayFailed.Raise(kind, error);
    return;
  }
  AdPresentation ad;
  ad.kind = kind;
  ad.viewer = unit.outcome.viewer;
  ad.countdownSeconds = kind == AdUnitKind::Rewarded ? kRewardedCountdownSeconds : kInterstitialCountdownSeconds;
  // The callbacks capture this, so they test life first: one called after the provider is gone
  // does nothing.
  std::weak_ptr<int> alive = life;
  AdViewCallbacks callbacks;
  callbacks.clicked = [this, alive, kind] {
    if (!alive.expired()) OnClicked.Raise(kind);
  };
  callbacks.watched = [this, alive, kind] {
    if (alive.expired() || kind != AdUnitKind::Rewarded) return;
    Unit& u = units[Index(kind)];
    if (u.outcome.rewardAfterClose) {
      u.rewardPending = true;
    } else {
      OnRewardReceived.Raise();
    }
  };
  callbacks.closed = [this, alive, kind](bool watched) {
    if (!alive.expired()) Closed(kind, watched);
  };
  // Set before Present: a presenter that closes the ad within that call leaves the slot Empty, and
  // a later assignment would turn it back to Showing.
  unit.slot = Slot::Showing;
  if (!presenter->Present(ad, std::move(callbacks))) {
    unit.slot = Slot::Empty;
    OnDisplayFailed.Raise(kind, AdError::kNoPresenter);
    return;
  }
  OnDisplayed.Raise(kind);
}

void SimulatedAdProvider::Closed(AdUnitKind kind, bool) {
  Unit& unit = units[Index(kind)];
  unit.slot = Slot::Empty;
  // Taken before OnHidden is raised, because a listener that loads the next ad there makes Load
  // clear rewardPending, and the reward would be lost.
  const bool reward = std::exchange(unit.rewardPending, false);
  OnHidden.Raise(kind);
  if (reward) OnRewardReceived.Raise();
}

}  // namespace tl

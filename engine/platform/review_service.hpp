#pragma once

#include <functional>
#include <optional>
#include <string>

namespace tl {

/// What a prepared review flow hands to its launch; each launch uses one up.
struct ReviewInfo {
  std::string id;
};

/// The platform's in-app review: prepare a flow, then launch it. The platform's own dialog asks for
/// the rating; whether the player rated is never told. Both operations end by calling back once, on
/// the main thread. The app installs one; tests install a FakeReviewService.
class ReviewService {
 public:
  virtual ~ReviewService();

  /// Prepares a flow: the information to launch it with, or nullopt on an error.
  virtual void RequestReviewFlow(std::function<void(std::optional<ReviewInfo>)> done) = 0;
  /// Launches the flow prepared as `info`: true when it ran, false on an error.
  virtual void LaunchReviewFlow(const ReviewInfo& info, std::function<void(bool)> done) = 0;

  /// The installed service, or null when there is none.
  static ReviewService* Current();
  /// Installs `service` (not owned; nullptr uninstalls). A service uninstalls itself when destroyed.
  static void Install(ReviewService* service);

 private:
  static ReviewService* installed;
};

}  // namespace tl

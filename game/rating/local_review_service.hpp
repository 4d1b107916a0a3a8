#pragma once
#include "engine/platform/review_service.hpp"

/// Stands for the store's own review dialog where the platform has none: the game's popup asks for
/// the stars. Like the store's, it never tells whether the player rated.
class LocalReviewService : public tl::ReviewService {
 public:
  static constexpr const char* kTitle = "RATE TIDELARK";
  static constexpr const char* kMessage = "Enjoying the waves?\n\u2605 \u2605 \u2605 \u2605 \u2605\nTap SUBMIT to send your stars.";

  void RequestReviewFlow(std::function<void(std::optional<tl::ReviewInfo>)> done) override;
  /// Fails when there is no popup to show the dialog in.
  void LaunchReviewFlow(const tl::ReviewInfo& info, std::function<void(bool)> done) override;
};

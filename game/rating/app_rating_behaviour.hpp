#pragma once
#include <ctime>
#include <functional>
#include <optional>

#include "engine/core/component.hpp"
#include "engine/core/routine.hpp"
#include "engine/platform/review_service.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/rating/local_review_service.hpp"

/// The rate-now action: the platform's in-app review, and the app's store page where that fails or
/// was offered less than 45 days ago.
class AppRatingBehaviour : public tl::Component {
 public:
  static constexpr double kReviewAgainAfterDays = 45.0;
  static constexpr const char* kLastClickedKey = "LastRateAndReviewClicked";
  static constexpr const char* kStorePageUrl = "https://play.google.com/store/apps/details?id=com.vantro.tidelark";

  /// The clock the stored moments are taken from; tests move it.
  std::function<std::time_t()> now = [] { return std::time(nullptr); };

  static void Describe(tl::FieldSet<AppRatingBehaviour>&) {}

  /// Prepares a review flow without force.
  void Awake() override;
  /// Opens the store page, or stores the moment and launches the in-app review.
  void RateAndReview();
  /// Opens the app's page in the store.
  static void OpenStorePage();

  /// Whether a prepared flow waits for its launch.
  bool HasReviewInfo() const { return reviewInfo_.has_value(); }

 private:
  tl::Routine InitReview(bool force);
  tl::Routine LaunchReview();
  tl::ReviewService& Client();

  LocalReviewService standIn_;
  tl::ReviewService* client_ = nullptr;
  std::optional<tl::ReviewInfo> reviewInfo_;
  tl::RoutineHandle preparation_;
  bool preparing_ = false;
};

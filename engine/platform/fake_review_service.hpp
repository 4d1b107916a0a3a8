#pragma once

#include <string>
#include <vector>

#include "engine/platform/review_service.hpp"

namespace tl {

/// A review service whose answers the test sets; records what it was asked, as lines.
class FakeReviewService : public ReviewService {
 public:
  void RequestReviewFlow(std::function<void(std::optional<ReviewInfo>)> done) override {
    calls.push_back("request");
    done(requestFails ? std::nullopt : std::optional<ReviewInfo>(ReviewInfo{"flow-" + std::to_string(++flows)}));
  }
  void LaunchReviewFlow(const ReviewInfo& info, std::function<void(bool)> done) override {
    calls.push_back("launch " + info.id);
    done(!launchFails);
  }

  bool requestFails = false;
  bool launchFails = false;
  int flows = 0;
  std::vector<std::string> calls;
};

}  // namespace tl

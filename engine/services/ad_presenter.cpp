/*
 * Keeps one process-wide presenter pointer, which a presenter clears on destruction only while it
 * is still the installed one.
 */
#include "engine/services/ad_presenter.hpp"

namespace tl {

AdPresenter* AdPresenter::installed = nullptr;

AdPresenter::~AdPresenter() {
  if (installed == this) installed = nullptr;
}

AdPresenter* AdPresenter::Current() { return installed; }

void AdPresenter::Install(AdPresenter* presenter) { installed = presenter; }

}  // namespace tl

// Shows nothing and takes no keys.
#pragma once

#include <memory>

#include "present/presenter.h"

namespace pelmorin {

// Paces only to a finite rate asked for; by default frames run as fast as
// they can.
std::unique_ptr<Presenter> openHeadlessPresenter(const PresenterOptions& options);

}  // namespace pelmorin

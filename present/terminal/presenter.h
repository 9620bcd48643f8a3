// The chart in the text terminal on standard input and output.
#pragma once

#include <memory>
#include <string>

#include "present/presenter.h"

namespace pelmorin {

// nullptr and an error when the terminal cannot be taken over.
std::unique_ptr<Presenter> openTerminalPresenter(const PresenterOptions& options,
                                                 std::string& error);

}  // namespace pelmorin

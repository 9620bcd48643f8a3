// Which presenter shows the chart: the one --display names, or for auto a
// window where one can be drawn, else the terminal.
#pragma once

#include <memory>
#include <string>

#include "options/option_values.h"
#include "present/presenter.h"

namespace pelmorin {

// The presenter, with `chosen` the display it shows on; nullptr and the
// error's one line when none can be opened.
std::unique_ptr<Presenter> openPresenter(const ChartOptions& options, Display& chosen,
                                         std::string& error);

}  // namespace pelmorin

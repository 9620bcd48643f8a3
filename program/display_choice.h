// Which presenter shows the chart: the one --display names, or for auto a
// window where one can be drawn, else the Linux console's screen, else the terminal.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "options/option_values.h"
#include "present/presenter.h"

namespace pelmorin {

// The presenter, with `chosen` the display it shows on; nullptr and the
// error's one line when none can be opened. Connecting to a display may hang
// (a server that never answers): a stop signal meanwhile ends the chart at
// once, after `lastWord`.
std::unique_ptr<Presenter> openPresenter(const ChartOptions& options, Display& chosen,
                                         const std::function<void(int)>& lastWord,
                                         std::string& error);

}  // namespace pelmorin

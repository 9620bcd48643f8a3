// What the tmux we run inside says of the terminal it draws on: only tmux
// itself knows whether that terminal has true colour (its Tc or RGB
// feature), and no answer of ours gets through to it.
#pragma once

#include <optional>
#include <string_view>

namespace pelmorin {

// Asks the tmux server of this pane (by running `tmux display-message`);
// nothing when it cannot be asked, has not answered and ended within half a
// second, or a stop signal came meanwhile. The client is never left running.
std::optional<bool> tmuxHasTrueColour();

// Whether tmux's list of its client's features names true colour.
bool featuresHaveTrueColour(std::string_view features);

}  // namespace pelmorin

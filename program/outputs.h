// The files the chart writes: the snapshot and the recording, checked before
// the first frame and kept at the end, by whatever way the chart ended.
#pragma once

#include <string>
#include <vector>

#include "options/option_values.h"
#include "output/recording_presenter.h"
#include "platform/picture.h"

namespace pelmorin {

// The first output the options name that cannot be written where they say,
// or the two naming one file, as its one line; "" when all can.
std::string checkOutputTargets(const ChartOptions& options);

// Finishes the recording and writes the snapshot, whichever were asked for;
// a line for each that failed.
std::vector<std::string> keepOutputs(const ChartOptions& options, Recording& recording,
                                     const Picture& picture);

}  // namespace pelmorin

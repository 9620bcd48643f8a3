// The files the chart writes: the snapshot and the recording, checked before
// the first frame and kept at the end, by whatever way the chart ended.
#pragma once

#include <string>
#include <vector>

#include "options/option_values.h"
#include "output/atomic_file.h"
#include "output/recording_presenter.h"
#include "platform/picture.h"

namespace pelmorin {

// The first output the options name that cannot be written where they say,
// or the two naming one file, as its one line; "" when all can.
std::string checkOutputTargets(const ChartOptions& options);

// What a run holds of its outputs from the start: the recording, open, and
// the snapshot's folder, so that both land where they were named though the
// folder be renamed meanwhile.
struct Outputs {
  Recording recording;
  AtomicFile snapshot;
};

// Opens the outputs the options ask for; false and the one line when one
// cannot be.
bool openOutputs(const ChartOptions& options, Outputs& outputs, std::string& error);

// Finishes the recording and writes the snapshot, whichever were asked for;
// a line for each that failed.
std::vector<std::string> keepOutputs(const ChartOptions& options, Outputs& outputs,
                                     const Picture& picture);

}  // namespace pelmorin

#include "program/presenter_io.h"

#include "platform/key_codes.h"
#include "process/stop_signals.h"

namespace pelmorin {

std::string PresenterIo::endFrame() {
  std::string key = presenter_.present(screen_.picture());
  // Every other way to end acts as Escape read in this frame.
  if (presenter_.endRequested() || recordedStopSignal() != 0) return escapeKeyText;
  return key;
}

}  // namespace pelmorin

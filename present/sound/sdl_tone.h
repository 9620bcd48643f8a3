// The tone through SDL's audio device.
#pragma once

#include <memory>

#include "platform/tone.h"

namespace pelmorin {

// Sound through the system's audio device; silent (never an error) when no
// device opens.
std::unique_ptr<ToneGenerator> openAudioTone();

}  // namespace pelmorin

#include "platform/tone.h"

namespace pelmorin {
namespace {

class SilentTone final : public ToneGenerator {
 public:
  void playTone(float, float) override {}
};

}  // namespace

std::unique_ptr<ToneGenerator> openSilentTone() { return std::make_unique<SilentTone>(); }

}  // namespace pelmorin

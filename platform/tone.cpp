/*
 * Converts tick counts to seconds and supplies a tone generator that does nothing.
 */
#include "platform/tone.h"

#include <cmath>

namespace pelmorin {
namespace {

class SilentTone final : public ToneGenerator {
 public:
  void playTone(float, float) override {}
};

}  // namespace

double toneSeconds(float ticks) {
  const double seconds = double(ticks) * 0.055;
  // Infinity passes the > 0 test, so isfinite must catch it.
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

std::unique_ptr<ToneGenerator> openSilentTone() { return std::make_unique<SilentTone>(); }

}  // namespace pelmorin

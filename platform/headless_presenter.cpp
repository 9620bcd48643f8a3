#include "platform/presenter.h"

namespace pelmorin {
namespace {

// Shows nothing and takes no keys: frames run as fast as they can.
class HeadlessPresenter final : public Presenter {
 public:
  std::string present(const Picture&) override { return {}; }
};

}  // namespace

std::unique_ptr<Presenter> openHeadlessPresenter() {
  return std::make_unique<HeadlessPresenter>();
}

}  // namespace pelmorin

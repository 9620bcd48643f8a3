// The keys waiting for the chart, oldest first, as every presenter keeps
// them: the frame loop takes one a frame. Bounded, so that a flood of keys
// costs nothing lasting; Escape is never dropped, so a flood cannot keep the
// chart from ending.
#pragma once

#include <algorithm>
#include <cstddef>
#include <deque>
#include <string>

#include "platform/key_codes.h"

namespace pelmorin {

class KeyQueue {
 public:
  static constexpr std::size_t limit = 32;

  // A key that finds the queue full is dropped, unless it is Escape: that
  // takes the place of the newest other key.
  void push(std::string key) {
    if (key.empty()) return;
    if (keys_.size() < limit) {
      keys_.push_back(std::move(key));
      return;
    }
    if (key != escapeKeyText) return;
    const auto newestOther = std::find_if(keys_.rbegin(), keys_.rend(),
                                          [](const std::string& k) { return k != escapeKeyText; });
    if (newestOther == keys_.rend()) return;  // Escapes only: one more changes nothing
    keys_.erase(std::next(newestOther).base());
    keys_.push_back(std::move(key));
  }

  // The oldest key, "" when none waits.
  std::string take() {
    if (keys_.empty()) return {};
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    return key;
  }

  // Whether the key the next take() hands back is Escape.
  bool escapeNext() const { return !keys_.empty() && keys_.front() == escapeKeyText; }
  bool empty() const { return keys_.empty(); }
  std::size_t size() const { return keys_.size(); }

 private:
  std::deque<std::string> keys_;
};

}  // namespace pelmorin

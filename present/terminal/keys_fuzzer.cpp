// Any bytes, split anywhere and read at any times: the key decoder hands
// back at most one key per take, each in the encoding of platform/key_codes.h;
// it neither loses nor invents keys (how the bytes are split changes
// nothing, bytes without an Escape are their own keys one for one), and an
// Escape typed after anything at all still comes out.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "present/terminal/keys.h"

namespace pelmorin {
namespace {

using Clock = KeyDecoder::Clock;

[[noreturn]] void fail(const char* what, const std::string& detail = {}) {
  std::fprintf(stderr, "%s", what);
  for (const char ch : detail) std::fprintf(stderr, " %02X", static_cast<unsigned char>(ch));
  std::fprintf(stderr, "\n");
  std::abort();
}

// The codes a key without a character may have: the named ones, F1-F12 and
// Alt with a key.
const std::set<unsigned char>& keyCodes() {
  static const std::set<unsigned char> codes = [] {
    std::set<unsigned char> all = {keyCode::unknown,  keyCode::backTab, keyCode::home,
                                   keyCode::up,       keyCode::pageUp,  keyCode::left,
                                   keyCode::right,    keyCode::end,     keyCode::down,
                                   keyCode::pageDown, keyCode::insert,  keyCode::del};
    for (int number = 1; number <= 12; ++number) all.insert(functionKeyCode(number));
    for (int ch = 1; ch < 256; ++ch) all.insert(altKeyCode(static_cast<char>(ch)));
    return all;
  }();
  return codes;
}

void checkKey(const std::string& key) {
  if (key.empty()) return;
  if (key.size() == 1) {
    if (key[0] == '\x7f') fail("Delete came out as itself, not as Backspace");
    return;
  }
  if (key.size() != 2 || key[0] != '\0' || !keyCodes().count(static_cast<unsigned char>(key[1])))
    fail("a key outside the encoding:", key);
}

struct Chunk {
  std::string bytes;
  Clock::duration after;  // since the previous chunk
  int takes;              // keys taken after it
  bool expire;            // time passes without bytes after it
};

// Feeds the chunks, whole or a byte at a time, and gives every key taken.
std::vector<std::string> run(const std::vector<Chunk>& chunks, bool byteByByte,
                             std::size_t& reports) {
  KeyDecoder decoder;
  std::vector<std::string> keys;
  Clock::time_point now{};
  for (const Chunk& chunk : chunks) {
    now += chunk.after;
    if (byteByByte) {
      for (const char ch : chunk.bytes) decoder.feed(std::string_view(&ch, 1), now);
    } else {
      decoder.feed(chunk.bytes, now);
    }
    if (chunk.expire) {
      const auto deadline = decoder.deadline();
      if (deadline) {
        decoder.expire(*deadline);
        if (decoder.deadline() && *decoder.deadline() <= *deadline)
          fail("expire() left its deadline");
      }
    }
    for (int i = 0; i < chunk.takes; ++i) {
      const bool had = decoder.hasKey();
      const std::string key = decoder.take();
      if (had == key.empty()) fail("hasKey() and take() disagree");
      checkKey(key);
      if (!key.empty()) keys.push_back(key);
    }
    while (decoder.hasReport()) {
      const TerminalReport report = decoder.takeReport();
      if (report.body.size() > KeyDecoder::longestReport + 1) fail("an overlong report");
      ++reports;
    }
  }
  // Whatever came before, an Escape typed after a pause comes out.
  now += std::chrono::seconds(1);
  decoder.expire(now);
  decoder.feed("\x1b", now + std::chrono::seconds(1));
  decoder.expire(now + std::chrono::seconds(2));
  bool escape = false;
  while (decoder.hasKey()) {
    const std::string key = decoder.take();
    checkKey(key);
    escape = escape || key == escapeKeyText;
    keys.push_back(key);
  }
  if (!escape) fail("an Escape was lost");
  return keys;
}

}  // namespace
}  // namespace pelmorin

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelmorin;
  FuzzedDataProvider input(data, size);
  std::vector<Chunk> chunks;
  std::size_t bytes = 0;
  while (input.remaining_bytes() > 0 && chunks.size() < 256) {
    Chunk chunk;
    chunk.after = std::chrono::milliseconds(input.ConsumeIntegralInRange<int>(0, 600));
    chunk.takes = input.ConsumeIntegralInRange<int>(0, 3);
    chunk.expire = input.ConsumeBool();
    chunk.bytes = input.ConsumeRandomLengthString(KeyDecoder::maxWaitingKeys);
    bytes += chunk.bytes.size();
    chunks.push_back(std::move(chunk));
  }

  std::size_t reports = 0;
  std::size_t reportsByteByByte = 0;
  const std::vector<std::string> keys = run(chunks, false, reports);
  if (keys.size() > bytes + 1) fail("more keys than bytes");
  if (run(chunks, true, reportsByteByByte) != keys || reports != reportsByteByByte)
    fail("the same bytes split otherwise gave other keys");

  // Without an Escape each byte is its own key, one a byte, in order.
  std::vector<Chunk> plain = chunks;
  std::vector<std::string> expected;
  for (Chunk& chunk : plain) {
    std::erase(chunk.bytes, '\x1b');
    chunk.takes = KeyDecoder::maxWaitingKeys;
    for (const char ch : chunk.bytes) expected.emplace_back(1, ch == '\x7f' ? '\b' : ch);
  }
  expected.push_back(escapeKeyText);
  std::size_t plainReports = 0;
  if (run(plain, false, plainReports) != expected)
    fail("bytes without an Escape lost or gained keys");
  return 0;
}

/*
 * Fills KeyQueue and empties it again to check its order, its bound and how Escape gets into a
 * full queue.
 */
#include "present/pace/key_queue.h"

#include <gtest/gtest.h>

namespace pelmorin {
namespace {

TEST(KeyQueue, HandsKeysBackOldestFirst) {
  KeyQueue keys;
  for (const char* key : {"a", "\x1b", "b"}) keys.push(key);
  keys.push("");  // no key
  EXPECT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys.take(), "a");
  EXPECT_TRUE(keys.escapeNext());
  EXPECT_EQ(keys.take(), "\x1b");
  EXPECT_EQ(keys.take(), "b");
  EXPECT_EQ(keys.take(), "");
}

TEST(KeyQueue, AFloodIsCutAtTheLimitButEscapeStillGetsIn) {
  KeyQueue keys;
  for (int i = 0; i < 1000; ++i) keys.push(std::string(1, static_cast<char>('a' + i % 26)));
  keys.push("\x1b");
  keys.push("z");
  keys.push("\x1b");
  EXPECT_EQ(keys.size(), KeyQueue::limit);
  std::vector<std::string> taken;
  while (!keys.empty()) taken.push_back(keys.take());
  // The oldest keys are kept; the two Escapes took the places of the newest.
  EXPECT_EQ(taken.front(), "a");
  // Of the flood only keys 0 to 31 get in, the last being 'f'. The first Escape evicts 'f', 'z' is
  // dropped, and the second evicts 'e', leaving key 29, 'd', as the newest letter.
  EXPECT_EQ(taken[KeyQueue::limit - 3], std::string(1, static_cast<char>('a' + 29 % 26)));
  EXPECT_EQ(taken[KeyQueue::limit - 2], "\x1b");
  EXPECT_EQ(taken[KeyQueue::limit - 1], "\x1b");
}

TEST(KeyQueue, AQueueOfEscapesStaysOne) {
  KeyQueue keys;
  for (std::size_t i = 0; i < KeyQueue::limit + 5; ++i) keys.push("\x1b");
  // The five extra Escapes find no other key to displace and are dropped.
  EXPECT_EQ(keys.size(), KeyQueue::limit);
  EXPECT_TRUE(keys.escapeNext());
}

}  // namespace
}  // namespace pelmorin

// The window presenter on SDL's offscreen driver: no display is needed, and
// events pushed into SDL's queue stand in for the keyboard and the window.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <vector>

#include "present/window/presenter.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

bool sdlHasDriver(const char* name) {
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    if (std::strcmp(SDL_GetVideoDriver(i), name) == 0) return true;
  }
  return false;
}

class OpenWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!sdlHasDriver("offscreen")) GTEST_SKIP() << "SDL has no offscreen driver";
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
  }
  void TearDown() override { unsetenv("SDL_VIDEODRIVER"); }

  std::unique_ptr<Presenter> open(double framesPerSecond) {
    PresenterOptions options;
    options.windowed = true;
    options.framesPerSecond = framesPerSecond;
    std::string error;
    auto presenter = openWindowPresenter(options, error);
    EXPECT_NE(presenter, nullptr) << error;
    return presenter;
  }

  static double secondsFor(Presenter& presenter, int frames) {
    const Picture picture;
    const auto start = Clock::now();
    for (int i = 0; i < frames; ++i) presenter.present(picture);
    return std::chrono::duration<double>(Clock::now() - start).count();
  }

  static constexpr double unpaced = std::numeric_limits<double>::infinity();
};

// The presenter's window, found through SDL, and what its surface shows.
class WindowSurface : public OpenWindow {
 protected:
  static SDL_Window* shownWindow() {
    for (Uint32 id = 1; id < 1000; ++id) {
      if (SDL_Window* window = SDL_GetWindowFromID(id)) return window;
    }
    return nullptr;
  }
  static SDL_Surface* shownSurface() {
    SDL_Window* window = shownWindow();
    return window ? SDL_GetWindowSurface(window) : nullptr;
  }
  // 0xRRGGBB at a surface pixel, whatever the surface's own format.
  static std::uint32_t rgbAt(const SDL_Surface& surface, int x, int y) {
    const int bytes = surface.format->BytesPerPixel;
    const auto* at = static_cast<const Uint8*>(surface.pixels) + y * surface.pitch + x * bytes;
    Uint32 value = 0;
    std::memcpy(&value, at, std::size_t(bytes));
    Uint8 r = 0, g = 0, b = 0;
    SDL_GetRGB(value, surface.format, &r, &g, &b);
    return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
  }
  // No black in it, so a bar is told apart from the picture anywhere.
  static Picture pattern() {
    Picture picture;
    for (int y = 0; y < screenHeight; ++y) {
      for (int x = 0; x < screenWidth; ++x) picture.at(x, y) = std::uint8_t(1 + (x + y) % 15);
    }
    return picture;
  }
};

SDL_Event keyDown(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
  SDL_Event event{};
  event.type = SDL_KEYDOWN;
  event.key.state = SDL_PRESSED;
  event.key.keysym.sym = sym;
  event.key.keysym.mod = mod;
  return event;
}

SDL_Event text(const char* typed) {
  SDL_Event event{};
  event.type = SDL_TEXTINPUT;
  std::strncpy(event.text.text, typed, sizeof event.text.text - 1);
  return event;
}

TEST_F(OpenWindow, KeysComeBackOneAFrameOldestFirst) {
  auto presenter = open(unpaced);
  ASSERT_NE(presenter, nullptr);
  struct Case {
    SDL_Event event;
    std::vector<std::string> keys;
  };
  // clang-format off
  const Case cases[] = {
      {text("a"), {"a"}},
      {text("Z!"), {"Z", "!"}},
      {text("\xc3\xa9"), {}},  // no one-byte code
      {keyDown(SDLK_ESCAPE), {"\x1b"}},
      {keyDown(SDLK_RETURN), {"\r"}},
      {keyDown(SDLK_KP_ENTER), {"\r"}},
      {keyDown(SDLK_BACKSPACE), {"\b"}},
      {keyDown(SDLK_TAB), {"\t"}},
      {keyDown(SDLK_c, KMOD_LCTRL), {"\x03"}},
      {keyDown(SDLK_UP), {std::string("\0H", 2)}},
      {keyDown(SDLK_LEFT), {std::string("\0K", 2)}},
      {keyDown(SDLK_F1), {std::string("\0;", 2)}},
      {keyDown(SDLK_KP_8), {std::string("\0H", 2)}},  // num lock off
      {keyDown(SDLK_KP_8, KMOD_NUM), {}},              // types "8" as text
      {keyDown(SDLK_LSHIFT), {}},
      {keyDown(SDLK_a), {}},  // a letter comes as text, not twice
      {keyDown(SDLK_x, KMOD_LALT), {std::string("\0-", 2)}},
      {text("x"), {}},  // the text of the Alt key just taken
      {text("y"), {"y"}},
  };
  // clang-format on
  std::vector<std::string> expected;
  for (const auto& c : cases) {
    SDL_Event event = c.event;
    ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError();
    expected.insert(expected.end(), c.keys.begin(), c.keys.end());
  }
  const Picture picture;
  std::vector<std::string> got;
  for (std::size_t i = 0; i < expected.size() + 2; ++i) {
    std::string key = presenter->present(picture);
    if (!key.empty()) got.push_back(key);
  }
  EXPECT_EQ(got, expected);
  EXPECT_FALSE(presenter->endRequested());
}

TEST_F(OpenWindow, FullScreenKeysToggleAndGiveNoKey) {
  auto presenter = open(unpaced);
  ASSERT_NE(presenter, nullptr);
  SDL_Event toggles[] = {keyDown(SDLK_F11), keyDown(SDLK_RETURN, KMOD_LALT), keyDown(SDLK_F11),
                         keyDown(SDLK_RETURN, KMOD_RALT)};
  for (auto& event : toggles) SDL_PushEvent(&event);
  const Picture picture;
  for (int i = 0; i < 6; ++i) EXPECT_EQ(presenter->present(picture), "");
}

TEST_F(OpenWindow, ClosingTheWindowAsksForTheEnd) {
  auto presenter = open(unpaced);
  ASSERT_NE(presenter, nullptr);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  presenter->present(Picture{});
  EXPECT_TRUE(presenter->endRequested());
  presenter->close();
  presenter->close();
}

TEST_F(OpenWindow, PacesToTheChosenRate) {
  auto presenter = open(25);
  ASSERT_NE(presenter, nullptr);
  const double seconds = secondsFor(*presenter, 10);  // 0.4 s at 25 a second
  EXPECT_GE(seconds, 0.8 * 0.4);
  EXPECT_LT(seconds, 3.0);
}

// The offscreen display does not block on vsync, as a virtual one may not.
TEST_F(OpenWindow, TheDefaultNeverOutrunsTheRefresh) {
  auto presenter = open(0);
  ASSERT_NE(presenter, nullptr);
  EXPECT_GE(secondsFor(*presenter, 30), 0.8 * 30 / 60.0);
}

// Ten frames at 10 a second would take a second; unpaced they are far quicker
// (the bound leaves room for software drawing on a busy machine).
TEST_F(OpenWindow, UnpacedFramesDoNotWait) {
  auto presenter = open(unpaced);
  ASSERT_NE(presenter, nullptr);
  EXPECT_LT(secondsFor(*presenter, 10), 0.5);
}

// At one frame in 30 s, closing and Escape must still end the frame at once.
TEST_F(OpenWindow, ASlowFrameEndsEarlyForCloseOrEscape) {
  struct Case {
    SDL_Event event;
    std::string key;
    bool ends;
  };
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  const Case cases[] = {{quit, "", true}, {keyDown(SDLK_ESCAPE), "\x1b", false}};
  for (const auto& c : cases) {
    auto presenter = open(0.0333);
    ASSERT_NE(presenter, nullptr);
    std::thread later([event = c.event]() mutable {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      SDL_PushEvent(&event);
    });
    const auto start = Clock::now();
    const std::string key = presenter->present(Picture{});
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    later.join();
    EXPECT_LT(seconds, 2.0);
    EXPECT_EQ(key, c.key);
    EXPECT_EQ(presenter->endRequested(), c.ends);
  }
}

// Any other key waits for the end of its frame: keys never move the pace.
TEST_F(OpenWindow, OtherKeysDoNotCutAFrameShort) {
  auto presenter = open(2);
  ASSERT_NE(presenter, nullptr);
  presenter->present(Picture{});  // the pace starts
  std::thread later([] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    SDL_Event typed = text("a");
    SDL_PushEvent(&typed);
    SDL_Event down = keyDown(SDLK_F5);
    SDL_PushEvent(&down);
  });
  const auto start = Clock::now();
  EXPECT_EQ(presenter->present(Picture{}), "a");
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  later.join();
  EXPECT_GE(seconds, 0.4);
  EXPECT_EQ(presenter->present(Picture{}), std::string("\0?", 2))
      << "the next frame takes the next";
}

// Where a picture pixel lands for a box at (left, top) of width x height: its
// centre, which always lies wholly inside that picture pixel when enlarged.
struct Landing {
  int x;
  int y;
};
Landing landing(int left, int top, int width, int height, int x, int y) {
  return {left + int((x + 0.5) * width / screenWidth),
          top + int((y + 0.5) * height / screenHeight)};
}

TEST_F(WindowSurface, ThePictureFillsAFourByThreeWindow) {
  auto presenter = open(unpaced);
  ASSERT_NE(presenter, nullptr);
  const Picture picture = pattern();
  presenter->present(picture);
  // The size it would have on a screen where it fits.
  SDL_SetWindowSize(shownWindow(), 1280, 960);
  presenter->present(picture);
  presenter->present(picture);
  SDL_Surface* surface = shownSurface();
  ASSERT_NE(surface, nullptr) << SDL_GetError();
  ASSERT_EQ(surface->w, 1280);
  ASSERT_EQ(surface->h, 960);
  const int points[][2] = {{0, 0}, {639, 199}, {320, 100}, {1, 0}, {0, 1}, {17, 123}, {638, 5}};
  for (const auto& [x, y] : points) {
    const Landing at = landing(0, 0, 1280, 960, x, y);
    EXPECT_EQ(rgbAt(*surface, at.x, at.y), paletteRgb[picture.at(x, y)]) << x << ", " << y;
  }
  EXPECT_EQ(rgbAt(*surface, 0, 0), paletteRgb[picture.at(0, 0)]);
  EXPECT_EQ(rgbAt(*surface, 1279, 959), paletteRgb[picture.at(639, 199)]);
}

// After a resize the new surface is used, the picture keeps its shape and
// the spare sides are black.
TEST_F(WindowSurface, AResizedWindowIsLetterboxed) {
  struct Case {
    int width;
    int height;
    int left, top, boxWidth, boxHeight;
  };
  const Case cases[] = {{1600, 900, 200, 0, 1200, 900},
                        {1000, 1000, 0, 125, 1000, 750},
                        {1280, 960, 0, 0, 1280, 960}};
  auto presenter = open(unpaced);
  ASSERT_NE(presenter, nullptr);
  const Picture picture = pattern();
  presenter->present(picture);
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.width << " x " << c.height);
    SDL_SetWindowSize(shownWindow(), c.width, c.height);
    presenter->present(picture);
    presenter->present(picture);
    SDL_Surface* surface = shownSurface();
    ASSERT_NE(surface, nullptr) << SDL_GetError();
    ASSERT_EQ(surface->w, c.width);
    ASSERT_EQ(surface->h, c.height);
    for (int y = 0; y < c.height; y += 7) {
      for (int x = 0; x < c.width; x += 5) {
        const bool inside =
            x >= c.left && x < c.left + c.boxWidth && y >= c.top && y < c.top + c.boxHeight;
        if (!inside) {
          ASSERT_EQ(rgbAt(*surface, x, y), 0u) << "bar at " << x << ", " << y;
        }
      }
    }
    const int corners[][2] = {{0, 0}, {639, 0}, {0, 199}, {639, 199}, {320, 100}};
    for (const auto& [x, y] : corners) {
      const Landing at = landing(c.left, c.top, c.boxWidth, c.boxHeight, x, y);
      EXPECT_EQ(rgbAt(*surface, at.x, at.y), paletteRgb[picture.at(x, y)]) << x << ", " << y;
    }
    EXPECT_NE(rgbAt(*surface, c.left, c.top), 0u);
    EXPECT_NE(rgbAt(*surface, c.left + c.boxWidth - 1, c.top + c.boxHeight - 1), 0u);
  }
}

// Frames after the first redraw only what changed; a change must still
// reach the surface, wherever the box sits in it.
TEST_F(WindowSurface, AChangedPixelReachesTheSurface) {
  auto presenter = open(unpaced);
  ASSERT_NE(presenter, nullptr);
  SDL_SetWindowSize(shownWindow(), 1600, 900);
  Picture picture = pattern();
  presenter->present(picture);
  presenter->present(picture);
  const int changes[][3] = {{0, 0, 0}, {639, 199, 15}, {100, 150, 0}, {100, 150, 9}};
  for (const auto& [x, y, colour] : changes) {
    picture.at(x, y) = std::uint8_t(colour);
    presenter->present(picture);
    SDL_Surface* surface = shownSurface();
    ASSERT_NE(surface, nullptr);
    const Landing at = landing(200, 0, 1200, 900, x, y);
    EXPECT_EQ(rgbAt(*surface, at.x, at.y), paletteRgb[std::size_t(colour)]) << x << ", " << y;
  }
}

TEST(WindowDisplayReachable, NotWithSdlsInvisibleDrivers) {
  if (!sdlHasDriver("offscreen")) GTEST_SKIP() << "SDL has no offscreen driver";
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  EXPECT_FALSE(windowDisplayReachable());
  unsetenv("SDL_VIDEODRIVER");
}

}  // namespace
}  // namespace pelmorin

// The window presenter on a virtual X display of the test's own: what the
// screen shows, read back from the display, is the scaled picture to the
// pixel, frame after frame (rows drawn once and shown in several places
// included), and again after the display lost the window's pixels.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "present/scale/geometry.h"
#include "present/scale/scaler.h"
#include "present/window/presenter.h"
#include "tests/support/virtual_display.h"

// Last: Xlib's macros (None, Bool) would break the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace pelmorin {
namespace {

using namespace std::chrono_literals;

constexpr int screenWide = 1280, screenTall = 960;

class WindowOnX : public ::testing::Test {
 protected:
  void SetUp() override {
    x_ = testing::VirtualDisplay::start(screenWide, screenTall, 24);
    if (!x_) GTEST_SKIP() << "no Xvfb here";
    setenv("DISPLAY", x_->name().c_str(), 1);
    display_ = XOpenDisplay(x_->name().c_str());
    ASSERT_NE(display_, nullptr);
  }
  void TearDown() override {
    if (display_) XCloseDisplay(display_);
    unsetenv("DISPLAY");
  }

  // The screen's pixels as 0xRRGGBB, row by row.
  std::vector<std::uint32_t> screen() const {
    XImage* image = XGetImage(display_, DefaultRootWindow(display_), 0, 0, screenWide, screenTall,
                              AllPlanes, ZPixmap);
    std::vector<std::uint32_t> pixels;
    if (!image) return pixels;
    pixels.reserve(std::size_t(screenWide) * screenTall);
    for (int y = 0; y < screenTall; ++y)
      for (int x = 0; x < screenWide; ++x)
        pixels.push_back(std::uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu);
    XDestroyImage(image);
    return pixels;
  }

  // The picture as the window must show it: scaled into its box, which a
  // window as large as the screen fills.
  static std::vector<std::uint32_t> expected(const Picture& picture) {
    const PixelRect box = letterboxRect(screenWide, screenTall);
    EXPECT_EQ(box, (PixelRect{0, 0, screenWide, screenTall}));
    PackedPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) palette[i] = paletteRgb[i];
    WindowScaler scaler;
    scaler.configure(box.width, box.height, palette);
    std::vector<std::uint32_t> pixels(std::size_t(box.width) * box.height);
    scaler.draw(picture, pixels.data(), box.width * 4);
    return pixels;
  }

  // Shows the picture, frame after frame as the chart would, until the
  // display has it on the screen; the number of pixels that still differ.
  // (The same picture again changes nothing: what a frame sends must be
  // right the first time.)
  long shownDiffering(Presenter& presenter, const Picture& picture) {
    const std::vector<std::uint32_t> want = expected(picture);
    long differing = -1;
    for (int attempt = 0; attempt < 100 && differing != 0; ++attempt) {
      if (attempt > 0) std::this_thread::sleep_for(20ms);
      presenter.present(picture);
      const std::vector<std::uint32_t> got = screen();
      if (got.size() != want.size()) continue;
      differing = 0;
      for (std::size_t i = 0; i < got.size(); ++i) differing += got[i] != want[i];
    }
    return differing;
  }

  // The chart's window: the one top-level window on a display without a
  // window manager.
  Window chartWindow() const {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    Window found = 0;
    if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count)) {
      for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes{};
        if (XGetWindowAttributes(display_, children[i], &attributes) &&
            attributes.map_state == IsViewable && attributes.width == screenWide)
          found = children[i];
      }
      XFree(children);
    }
    return found;
  }

  std::unique_ptr<testing::VirtualDisplay> x_;
  ::Display* display_ = nullptr;
};

TEST_F(WindowOnX, TheScreenShowsTheScaledPictureFrameAfterFrame) {
  PresenterOptions options;
  options.windowed = true;
  options.framesPerSecond = std::numeric_limits<double>::infinity();
  options.title = "on x";
  std::string error;
  std::unique_ptr<Presenter> presenter = openWindowPresenter(options, error);
  ASSERT_TRUE(presenter) << error;

  Picture picture;
  unsigned seed = 11;
  const auto next = [&] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  for (auto& pixel : picture.pixels) pixel = std::uint8_t(next() % 16);
  EXPECT_EQ(shownDiffering(*presenter, picture), 0) << "the first frame";
  for (int frame = 0; frame < 6; ++frame) {
    // A band of rows changing every few pixels across (as the scale's ticks
    // do, so that rows shown in several places are sent from one), and
    // scattered pixels.
    for (int y = 95; y < 104; ++y)
      for (int x = frame; x < screenWidth; x += 8)
        picture.at(x, y) = std::uint8_t((x + frame) % 16);
    for (int i = 0; i < 30; ++i)
      picture.at(int(next() % screenWidth), int(next() % screenHeight)) = std::uint8_t(next() % 16);
    EXPECT_EQ(shownDiffering(*presenter, picture), 0) << "frame " << frame;
  }

  // The display forgets the window's pixels (as when it was covered); the
  // same picture comes back whole.
  const Window window = chartWindow();
  ASSERT_NE(window, 0u);
  XSetWindowBackground(display_, window, BlackPixel(display_, DefaultScreen(display_)));
  XClearArea(display_, window, 0, 0, 0, 0, True);
  XSync(display_, False);
  std::this_thread::sleep_for(100ms);
  EXPECT_EQ(shownDiffering(*presenter, picture), 0) << "after the window was exposed";
  presenter->close();
}

}  // namespace
}  // namespace pelmorin

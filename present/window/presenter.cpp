// The chart in an SDL window. The picture is scaled on the CPU straight into
// the window's own surface and only the areas that changed are sent to the
// display: without a GPU, a GL renderer (llvmpipe) spends tens of
// milliseconds a frame redrawing a picture that mostly stands still.
#define SDL_MAIN_HANDLED
#include <SDL.h>
#include <poll.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <limits>
#include <optional>
#include <thread>
#include <vector>

#include "present/pace/frame_pacer.h"
#include "present/pace/key_queue.h"
#include "present/precise_poll.h"
#include "present/scale/geometry.h"
#include "present/scale/scaler.h"
#include "present/window/presenter.h"
#include "present/window/video_driver.h"
#include "present/window/window_keys.h"
#include "present/window/window_place.h"
#include "present/window/x11_display.h"
#include "present/window/x11_image.h"
#include "process/quiet_errors.h"
#include "process/stop_signals.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

// On X, the longest SDL goes without reading events when the display sent
// nothing.
constexpr auto pumpAtLeastEvery = std::chrono::milliseconds(100);
// The longest wait for events while a frame is waited out: a stop signal
// wakes no wait, so a slow pace still notices one this soon.
constexpr auto eventSlice = std::chrono::milliseconds(100);

// Surfaces of four 8-bit channels in any order can be written directly: the
// scaler blends channel by channel.
bool hasByteChannels(const SDL_PixelFormat& format) {
  const auto byteWide = [](Uint32 mask) {
    return mask == 0 || mask == 0xFFu || mask == 0xFF00u || mask == 0xFF0000u ||
           mask == 0xFF000000u;
  };
  return format.BytesPerPixel == 4 && format.Rmask && format.Gmask && format.Bmask &&
         byteWide(format.Rmask) && byteWide(format.Gmask) && byteWide(format.Bmask) &&
         byteWide(format.Amask);
}

class WindowPresenter final : public Presenter {
 public:
  ~WindowPresenter() override { close(); }

  bool open(const PresenterOptions& options, std::string& error) {
    const char* driver = startVideo(error);
    if (!driver) return false;
    const bool ownFramebuffer = hasOwnFramebuffer(driver);
    if (ownFramebuffer) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (!openWindow(options, error)) return false;
    if (ownFramebuffer) image_ = X11SharedImage::open(window_);
    if (!image_ && !SDL_GetWindowSurface(window_)) {
      if (!ownFramebuffer) return fail("cannot draw in the window", error);
      // SDL writes only some pixel formats itself (not an 8- or 30-bit
      // display's); through its renderer, which converts, the others may
      // still take the picture. The choice holds for a video start.
      const int depth = x11Depth(window_);
      const std::string own = SDL_GetError();
      close();
      SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "1");
      if (!startVideo(error) || !openWindow(options, error)) return false;
      if (!SDL_GetWindowSurface(window_)) {
        error = depth > 0 ? "cannot draw in the window: " + namedDisplay() + " has " +
                                std::to_string(depth) + "-bit pixels, which SDL cannot write"
                          : "cannot draw in the window: " + own;
        close();
        return false;
      }
    }
    // A window surface has no vsync; the display's rate is kept by the clock.
    pacer_ = FramePacer(options.framesPerSecond, displayRefreshRate());
    place_.showCursorForMode();
    SDL_StartTextInput();
    connection_ = x11Connection(window_);
    return true;
  }

  std::string present(const Picture& picture) override {
    render(picture);
    pumpEventsIfAny();
    place_.fitFrameOnScreen();
    place_.keepWindowedPlace();
    waitOutFrame();
    return keys_.take();
  }

  bool endRequested() const override { return ending_; }

  void close() override {
    image_.reset();
    if (window_) {
      SDL_StopTextInput();
      SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    surface_ = nullptr;
    if (videoStarted_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted_ = false;
    // The last part of SDL in use ends SDL.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
  }

 private:
  // Starts SDL's video on the display the environment names; the driver, or
  // nullptr and the error.
  const char* startVideo(std::string& error) {
    chooseVideoDriver();
    {
      QuietStandardError quiet;  // drivers probing for what is not there
      if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
        // SDL's own words ("x11 not available") say less than where it looked.
        if (namedDisplay().empty()) error = std::string("cannot open a display: ") + SDL_GetError();
        else if (driverAskedFor())
          error = "cannot open " + namedDisplay() + " (" + SDL_GetError() + ")";
        else error = "cannot open " + namedDisplay() + " (nothing answers there)";
        return nullptr;
      }
    }
    videoStarted_ = true;
    // SDL falls back to a driver that shows nothing; only take it when asked.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!isRealVideoDriver(driver) && !(asked && driver && SDL_strcasecmp(asked, driver) == 0)) {
      error = namedDisplay().empty() ? std::string(noDisplayNamed)
                                     : "cannot open " + namedDisplay() + " (SDL found only its \"" +
                                           (driver ? driver : "?") + "\" video driver)";
      close();
      return nullptr;
    }
    return driver;
  }

  bool openWindow(const PresenterOptions& options, std::string& error) {
    const WindowPlace::Opening opening = place_.opening(options.windowed);
    const SDL_Rect& at = opening.place;
    window_ = SDL_CreateWindow(options.title.c_str(), at.x, at.y, at.w, at.h, opening.flags);
    if (!window_) return fail("cannot open a window", error);
    place_.opened(window_, options.windowed);
    return true;
  }

  bool fail(const char* what, std::string& error) {
    error = std::string(what) + ": " + SDL_GetError();
    close();
    return false;
  }

  double displayRefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window_));
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
      return mode.refresh_rate;
    }
    return 60.0;
  }

  // The surface is remade by SDL after every resize (and may then sit at the
  // same address), so it is looked up each frame.
  bool attachSurface() {
    if (image_ && surface_ && !surfaceStale_) return true;
    SDL_Surface* current = image_ ? image_->fitWindow() : SDL_GetWindowSurface(window_);
    // An image the display no longer takes (it could not be remade at a new
    // size) leaves SDL's own surface to draw in.
    if (!current && image_) {
      image_.reset();
      current = SDL_GetWindowSurface(window_);
    }
    if (!current || current->w < 1 || current->h < 1) return false;
    if (current == surface_ && !surfaceStale_ && current->w == surfaceSize_.width &&
        current->h == surfaceSize_.height && current->format->format == surfaceFormat_) {
      return true;
    }
    surface_ = current;
    surfaceSize_ = {current->w, current->h};
    surfaceFormat_ = current->format->format;
    surfaceStale_ = false;
    box_ = letterboxRect(current->w, current->h);
    direct_ = hasByteChannels(*current->format);
    PackedPalette palette{};
    for (std::size_t i = 0; i < palette.size(); ++i) {
      const Uint32 rgb = paletteRgb[i];
      palette[i] = direct_
                       ? SDL_MapRGB(current->format, Uint8(rgb >> 16), Uint8(rgb >> 8), Uint8(rgb))
                       : 0xFF000000u | rgb;
    }
    // Shown from our own image, a row repeated below is sent from where it
    // was first drawn instead of written again.
    scaler_.configure(box_.width, box_.height, palette, image_ && direct_);
    staging_.assign(direct_ ? 0 : std::size_t(box_.width) * box_.height, 0);
    paintBars_ = true;
    return true;
  }

  void fillBars() {
    const int right = box_.x + box_.width;
    const int bottom = box_.y + box_.height;
    const SDL_Rect bars[] = {{0, 0, surface_->w, box_.y},
                             {0, bottom, surface_->w, surface_->h - bottom},
                             {0, box_.y, box_.x, box_.height},
                             {right, box_.y, surface_->w - right, box_.height}};
    SDL_FillRects(surface_, bars, 4, SDL_MapRGB(surface_->format, 0, 0, 0));
  }

  Uint8* boxRow(int row) const {
    return static_cast<Uint8*>(surface_->pixels) + std::ptrdiff_t(box_.y + row) * surface_->pitch +
           std::ptrdiff_t(box_.x) * surface_->format->BytesPerPixel;
  }

  void render(const Picture& picture) {
    needsRedraw_ = false;
    if (!attachSurface()) return;
    if (SDL_MUSTLOCK(surface_) && SDL_LockSurface(surface_) != 0) return;
    // Nothing is written unless the picture's rectangle lies inside the surface.
    const PixelSurface surface{static_cast<std::uint8_t*>(surface_->pixels), surface_->w,
                               surface_->h, surface_->pitch, surface_->format->BytesPerPixel};
    const std::optional<PixelSurface> box = areaOf(surface, box_);
    if (!box) {
      if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);
      return;
    }
    if (paintBars_) fillBars();
    // Our image holds repeated rows only where they were first drawn: sent
    // whole, it is drawn whole first.
    if (paintBars_ || (pushWhole_ && image_)) scaler_.invalidate();
    std::vector<ScaledArea> areas;
    if (direct_) {
      areas = scaler_.draw(picture, *box);
    } else {
      // Any other format goes through a 32-bit copy, converted area by area.
      const int pitch = box_.width * 4;
      areas = scaler_.draw(picture, staging_.data(), pitch);
      for (const ScaledArea& area : areas) {
        SDL_ConvertPixels(area.width, area.height, SDL_PIXELFORMAT_ARGB8888,
                          &staging_[std::size_t(area.y) * box_.width + std::size_t(area.x)], pitch,
                          surface_->format->format,
                          boxRow(area.y) + std::ptrdiff_t(area.x) * surface_->format->BytesPerPixel,
                          surface_->pitch);
      }
    }
    if (SDL_MUSTLOCK(surface_)) SDL_UnlockSurface(surface_);

    const bool whole = paintBars_ || pushWhole_;
    rects_.clear();
    imageAreas_.clear();
    if (!whole)
      for (const ScaledArea& area : areas) {
        const SDL_Rect rect{box_.x + area.x, box_.y + area.y, area.width, area.height};
        if (image_) imageAreas_.push_back({rect, area.repeatOf < 0 ? -1 : box_.y + area.repeatOf});
        else rects_.push_back(rect);
      }
    int shown = 0;
    if (image_ && whole) image_->sendWhole();
    else if (image_) image_->send(imageAreas_);
    else if (whole) shown = SDL_UpdateWindowSurface(window_);
    else if (!rects_.empty())
      shown = SDL_UpdateWindowSurfaceRects(window_, rects_.data(), int(rects_.size()));
    paintBars_ = false;
    pushWhole_ = false;
    // A surface lost under us is fetched anew and drawn whole next frame.
    if (shown != 0) surfaceStale_ = true;
  }

  void toggleFullScreen() {
    place_.toggleFullScreen();
    surfaceStale_ = true;
    needsRedraw_ = true;
  }

  void handleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: ending_ = true; break;
      case SDL_KEYDOWN:
        if (keys_.keyDown(event.key) == WindowKeys::Asked::fullScreenToggled) toggleFullScreen();
        break;
      case SDL_KEYUP: keys_.keyUp(window_); break;
      case SDL_TEXTINPUT: keys_.text(event.text.text); break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) ending_ = true;
        if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) keys_.focusGained(window_);
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) {
          surfaceStale_ = true;
          needsRedraw_ = true;
        }
        // The surface still holds the picture; the display only lost its copy.
        if (event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          pushWhole_ = true;
          needsRedraw_ = true;
        }
        break;
      default: break;
    }
  }

  // One read of the display a frame: SDL_PollEvent would read it again for
  // every event taken and once more to find none left.
  void pumpEvents() {
    SDL_PumpEvents();
    takeEvents();
  }

  // The events SDL already holds.
  void takeEvents() {
    SDL_Event event;
    while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) > 0)
      handleEvent(event);
  }

  // On X, SDL reads the display only when it has sent something: reading
  // it for nothing is most of an idle frame's work. SDL still has its turn
  // every so often, for what comes by other ways (an input method's text).
  void pumpEventsIfAny() {
    const auto now = Clock::now();
    if (connection_ >= 0 && now < nextPump_ && !x11EventsWaiting(window_)) {
      takeEvents();
      return;
    }
    nextPump_ = now + pumpAtLeastEvery;
    pumpEvents();
  }

  // Ending must not wait out a slow frame; any other key waits its turn, and
  // the frames keep their pace.
  bool waitCutShort() const { return ending_ || recordedStopSignal() != 0 || keys_.escapeNext(); }

  void waitOutFrame() {
    if (!pacer_.paced()) return;
    const Clock::time_point nextFrame = pacer_.nextDeadline(Clock::now());
    for (;;) {
      if (needsRedraw_) render(scaler_.drawn());
      const auto now = Clock::now();
      if (now >= nextFrame || waitCutShort()) return;
      if (waitForEvents(std::min<Clock::duration>(nextFrame - now, eventSlice))) {
        pumpEvents();
        place_.keepWindowedPlace();
      }
    }
  }

  // Waits at most `most` for the display to send something; whether it did.
  // On X this is one wait on its socket, to the nanosecond: the wake-up that
  // ends it is the next frame's.
  bool waitForEvents(Clock::duration most) {
    if (connection_ >= 0) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(most);
      const timespec wait{time_t(seconds.count()),
                          long(std::chrono::nanoseconds(most - seconds).count())};
      pollfd socket{connection_, POLLIN, 0};
      return precisePoll(&socket, 1, &wait, nullptr) > 0;
    }
    const auto whole = std::chrono::duration_cast<std::chrono::milliseconds>(most);
    if (whole.count() < 1) {
      std::this_thread::sleep_for(most);
      return false;
    }
    SDL_Event event;
    if (!SDL_WaitEventTimeout(&event, int(whole.count()))) return false;
    handleEvent(event);
    return true;
  }

  SDL_Window* window_ = nullptr;
  int connection_ = -1;                    // the X display's socket, when on X
  std::unique_ptr<X11SharedImage> image_;  // on X, drawn in instead of SDL's surface
  SDL_Surface* surface_ = nullptr;
  PixelSize surfaceSize_;
  Uint32 surfaceFormat_ = SDL_PIXELFORMAT_UNKNOWN;
  PixelRect box_;
  bool direct_ = true;
  WindowScaler scaler_;
  std::vector<std::uint32_t> staging_;
  std::vector<SDL_Rect> rects_;
  std::vector<X11SharedImage::Area> imageAreas_;
  WindowPlace place_;
  bool videoStarted_ = false;
  bool ending_ = false;
  bool needsRedraw_ = false;
  bool surfaceStale_ = true;
  bool paintBars_ = true;
  bool pushWhole_ = false;
  FramePacer pacer_{std::numeric_limits<double>::infinity(), 0};
  WindowKeys keys_;
  Clock::time_point nextPump_{};
};

}  // namespace

std::unique_ptr<Presenter> openWindowPresenter(const PresenterOptions& options,
                                               std::string& error) {
  auto presenter = std::make_unique<WindowPresenter>();
  if (!presenter->open(options, error)) return nullptr;
  return presenter;
}

void onWindowDisplayLost(std::function<void(const std::string&)> lastWord) {
  onX11DisplayLost(std::move(lastWord));
}

}  // namespace pelmorin

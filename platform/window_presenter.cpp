// The chart in an SDL window. The picture goes up as a 640 x 200 texture, is
// blown up by whole factors with nearest-neighbour (so every pixel stays a
// sharp block of equal size), and only that large copy is scaled linearly to
// the final 4:3 rectangle, which keeps the edges crisp without uneven rows.
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <cstdlib>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <deque>
#include <thread>

#include "platform/presenter.h"
#include "platform/stop_signals.h"
#include "platform/window_geometry.h"

namespace pelmorin {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int windowedWidth = 1280;
constexpr int windowedHeight = 960;
// Like a keyboard buffer: a held key at a slow frame rate must not pile up.
constexpr std::size_t keyQueueLimit = 32;
// How often events are looked at while a long frame is waited out.
constexpr int eventSliceMs = 15;

std::string extendedKey(unsigned char code) { return std::string(1, '\0') + char(code); }

// Keys without a character: "\0" and the classic PC scan code.
std::string keyWithoutCode(SDL_Keycode sym, Uint16 mod) {
  const bool numLock = (mod & KMOD_NUM) != 0;
  switch (sym) {
    case SDLK_UP: return extendedKey(72);
    case SDLK_DOWN: return extendedKey(80);
    case SDLK_LEFT: return extendedKey(75);
    case SDLK_RIGHT: return extendedKey(77);
    case SDLK_HOME: return extendedKey(71);
    case SDLK_END: return extendedKey(79);
    case SDLK_PAGEUP: return extendedKey(73);
    case SDLK_PAGEDOWN: return extendedKey(81);
    case SDLK_INSERT: return extendedKey(82);
    case SDLK_DELETE: return extendedKey(83);
    case SDLK_F12: return extendedKey(134);
    default: break;
  }
  if (sym >= SDLK_F1 && sym <= SDLK_F10) return extendedKey(59 + (sym - SDLK_F1));
  // With num lock the keypad types digits (they arrive as text instead).
  if (!numLock) {
    switch (sym) {
      case SDLK_KP_8: return extendedKey(72);
      case SDLK_KP_2: return extendedKey(80);
      case SDLK_KP_4: return extendedKey(75);
      case SDLK_KP_6: return extendedKey(77);
      case SDLK_KP_7: return extendedKey(71);
      case SDLK_KP_1: return extendedKey(79);
      case SDLK_KP_9: return extendedKey(73);
      case SDLK_KP_3: return extendedKey(81);
      case SDLK_KP_0: return extendedKey(82);
      case SDLK_KP_PERIOD: return extendedKey(83);
      default: break;
    }
  }
  return {};
}

// SDL's stand-ins that open "windows" nobody can see.
bool isRealVideoDriver(const char* name) {
  return name && std::strcmp(name, "dummy") != 0 && std::strcmp(name, "offscreen") != 0 &&
         std::strcmp(name, "evdev") != 0;
}

class WindowPresenter final : public Presenter {
 public:
  ~WindowPresenter() override { close(); }

  bool open(const PresenterOptions& options, std::string& error) {
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      error = std::string("cannot start video: ") + SDL_GetError();
      return false;
    }
    videoStarted = true;
    // SDL falls back to a driver that shows nothing; only take it when asked.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if (!isRealVideoDriver(driver) && !(asked && driver && SDL_strcasecmp(asked, driver) == 0)) {
      error = std::string("no display is reachable (SDL found only its \"") +
              (driver ? driver : "?") + "\" video driver)";
      close();
      return false;
    }
    const bool paced = std::isfinite(options.framesPerSecond);
    useVsync = paced && options.framesPerSecond <= 0;
    if (paced && options.framesPerSecond > 0) {
      framePeriod = toDuration(1.0 / options.framesPerSecond);
    }

    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    SDL_Rect place{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED),
                   windowedWidth, windowedHeight};
    if (!options.windowed) {
      flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
      SDL_GetDisplayBounds(0, &place);
    }
    window = SDL_CreateWindow(options.title.c_str(), place.x, place.y,
                              place.w, place.h, flags);
    if (!window) return fail("cannot open a window", error);

    const Uint32 vsync = useVsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    renderer = SDL_CreateRenderer(
        window, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_TARGETTEXTURE | vsync);
    // The software renderer may refuse vsync; the pacing below stands in.
    for (Uint32 softwareVsync : {vsync, Uint32(0)}) {
      if (renderer) break;
      renderer = SDL_CreateRenderer(
          window, -1, SDL_RENDERER_SOFTWARE | SDL_RENDERER_TARGETTEXTURE | softwareVsync);
    }
    if (!renderer) return fail("cannot draw in the window", error);
    SDL_RendererInfo info{};
    if (SDL_GetRendererInfo(renderer, &info) == 0) {
      maxTextureWidth = info.max_texture_width;
      maxTextureHeight = info.max_texture_height;
    }
    if (!makePictureTexture()) return fail("cannot make the picture texture", error);

    if (useVsync) framePeriod = toDuration(1.0 / displayRefreshRate());
    showCursorForMode();
    SDL_StartTextInput();
    nextFrame = Clock::now();
    return true;
  }

  std::string present(const Picture& picture) override {
    uploadPicture(picture);
    render();
    pollEvents();
    waitOutFrame();
    if (keys.empty()) return {};
    std::string key = std::move(keys.front());
    keys.pop_front();
    return key;
  }

  bool endRequested() const override { return ending; }

  void close() override {
    if (scaledTexture) SDL_DestroyTexture(scaledTexture);
    if (pictureTexture) SDL_DestroyTexture(pictureTexture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) {
      SDL_StopTextInput();
      SDL_DestroyWindow(window);
    }
    scaledTexture = nullptr;
    pictureTexture = nullptr;
    renderer = nullptr;
    window = nullptr;
    if (videoStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    videoStarted = false;
  }

 private:
  static Clock::duration toDuration(double seconds) {
    return std::chrono::duration_cast<Clock::duration>(
        std::chrono::duration<double>(seconds));
  }

  bool fail(const char* what, std::string& error) {
    error = std::string(what) + ": " + SDL_GetError();
    close();
    return false;
  }

  double displayRefreshRate() const {
    SDL_DisplayMode mode{};
    const int display = std::max(0, SDL_GetWindowDisplayIndex(window));
    if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
      return mode.refresh_rate;
    }
    return 60.0;
  }

  bool makePictureTexture() {
    pictureTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_STREAMING, screenWidth,
                                       screenHeight);
    if (!pictureTexture) return false;
    SDL_SetTextureScaleMode(pictureTexture, SDL_ScaleModeNearest);
    return true;
  }

  void uploadPicture(const Picture& picture) {
    last = picture;
    if (!pictureTexture) return;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(pictureTexture, nullptr, &pixels, &pitch) != 0) return;
    for (int y = 0; y < screenHeight; ++y) {
      auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
      for (int x = 0; x < screenWidth; ++x) {
        row[x] = 0xFF000000u | paletteRgb[picture.at(x, y) & 0x0F];
      }
    }
    SDL_UnlockTexture(pictureTexture);
  }

  // The large copy follows the output size, so it is remade after a resize.
  bool ensureScaledTexture(PixelSize size) {
    if (scaledTexture && size == scaledSize) return true;
    if (scaledTexture) SDL_DestroyTexture(scaledTexture);
    scaledTexture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_TARGET, size.width,
                                      size.height);
    scaledSize = size;
    if (!scaledTexture) return false;
    SDL_SetTextureScaleMode(scaledTexture, SDL_ScaleModeLinear);
    return true;
  }

  void render() {
    needsRedraw = false;
    if (!renderer || !pictureTexture) return;
    int outputWidth = 0;
    int outputHeight = 0;
    if (SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight) != 0) {
      SDL_GetWindowSize(window, &outputWidth, &outputHeight);
    }
    const PixelRect box = letterboxRect(outputWidth, outputHeight);
    const SDL_Rect destination{box.x, box.y, box.width, box.height};
    const PixelSize size =
        prescaleSize(box.width, box.height, maxTextureWidth, maxTextureHeight);

    SDL_Texture* shown = pictureTexture;
    if (ensureScaledTexture(size) && SDL_SetRenderTarget(renderer, scaledTexture) == 0) {
      SDL_RenderCopy(renderer, pictureTexture, nullptr, nullptr);
      SDL_SetRenderTarget(renderer, nullptr);
      shown = scaledTexture;
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, shown, nullptr, &destination);
    SDL_RenderPresent(renderer);
  }

  void pushKey(std::string key) {
    if (!key.empty() && keys.size() < keyQueueLimit) keys.push_back(std::move(key));
  }

  // Without a window manager (a bare X server) nobody resizes a window asked
  // to go full-screen, so the window is first moved over the whole display
  // by hand, and its own place is put back on the way out.
  void toggleFullScreen() {
    if (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) {
      SDL_SetWindowFullscreen(window, 0);
      SDL_SetWindowSize(window, windowedPlace.w, windowedPlace.h);
      SDL_SetWindowPosition(window, windowedPlace.x, windowedPlace.y);
    } else {
      SDL_GetWindowPosition(window, &windowedPlace.x, &windowedPlace.y);
      SDL_GetWindowSize(window, &windowedPlace.w, &windowedPlace.h);
      SDL_Rect display{};
      if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window)),
                               &display) == 0) {
        SDL_SetWindowPosition(window, display.x, display.y);
        SDL_SetWindowSize(window, display.w, display.h);
      }
      SDL_SetWindowFullscreen(window, SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    showCursorForMode();
    needsRedraw = true;
  }

  void showCursorForMode() {
    const bool full = (SDL_GetWindowFlags(window) & SDL_WINDOW_FULLSCREEN) != 0;
    SDL_ShowCursor(full ? SDL_DISABLE : SDL_ENABLE);
  }

  void handleKeyDown(const SDL_KeyboardEvent& key) {
    const SDL_Keycode sym = key.keysym.sym;
    const Uint16 mod = key.keysym.mod;
    const bool alt = (mod & KMOD_ALT) != 0;
    const bool enter = sym == SDLK_RETURN || sym == SDLK_KP_ENTER;
    if (sym == SDLK_F11 || (enter && alt)) {
      if (!key.repeat) toggleFullScreen();
      return;
    }
    if (sym == SDLK_ESCAPE) return pushKey("\x1b");
    if (enter) return pushKey("\r");
    if (sym == SDLK_BACKSPACE) return pushKey("\b");
    if (sym == SDLK_TAB) return pushKey("\t");
    // Control letters have codes 1-26 but arrive as no text.
    if ((mod & KMOD_CTRL) && !alt && sym >= SDLK_a && sym <= SDLK_z) {
      return pushKey(std::string(1, char(sym - SDLK_a + 1)));
    }
    pushKey(keyWithoutCode(sym, mod));
  }

  // Text arrives as UTF-8; only plain ASCII has a one-byte code here.
  void handleText(const char* text) {
    for (const char* c = text; *c; ++c) {
      const auto byte = static_cast<unsigned char>(*c);
      if (byte >= 0x20 && byte < 0x7F) pushKey(std::string(1, *c));
    }
  }

  void handleEvent(const SDL_Event& event) {
    switch (event.type) {
      case SDL_QUIT: ending = true; break;
      case SDL_KEYDOWN: handleKeyDown(event.key); break;
      case SDL_TEXTINPUT: handleText(event.text.text); break;
      case SDL_WINDOWEVENT:
        if (event.window.event == SDL_WINDOWEVENT_CLOSE) ending = true;
        if (event.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            event.window.event == SDL_WINDOWEVENT_EXPOSED) {
          needsRedraw = true;
        }
        break;
      case SDL_RENDER_DEVICE_RESET:
        // Every texture is gone; make them again and show the last picture.
        if (scaledTexture) SDL_DestroyTexture(scaledTexture);
        if (pictureTexture) SDL_DestroyTexture(pictureTexture);
        scaledTexture = nullptr;
        pictureTexture = nullptr;
        makePictureTexture();
        uploadPicture(last);
        needsRedraw = true;
        break;
      case SDL_RENDER_TARGETS_RESET: needsRedraw = true; break;
      default: break;
    }
  }

  void pollEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handleEvent(event);
  }

  // Ending must not wait out a slow frame.
  bool waitCutShort() const {
    return ending || recordedStopSignal() != 0 || std::find(keys.begin(), keys.end(), "\x1b") != keys.end();
  }

  // A running deadline keeps the average rate of a chosen pace; a frame late
  // by more than a period starts afresh instead of rushing to catch up. With
  // vsync the display sets the pace and the deadline is only a floor in case
  // presenting does not block (as on a virtual display), so any lateness
  // starts afresh: the deadline then never runs ahead of the real refresh.
  void waitOutFrame() {
    if (framePeriod == Clock::duration::zero()) return;
    nextFrame += framePeriod;
    const auto allowedLateness = useVsync ? Clock::duration::zero() : framePeriod;
    if (nextFrame + allowedLateness < Clock::now()) nextFrame = Clock::now();
    for (;;) {
      if (needsRedraw) render();
      const auto now = Clock::now();
      if (now >= nextFrame || waitCutShort()) return;
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(nextFrame - now);
      if (left.count() >= 2) {
        SDL_Event event;
        const int slice = std::min<int>(eventSliceMs, int(left.count()) - 1);
        if (SDL_WaitEventTimeout(&event, slice)) {
          handleEvent(event);
          pollEvents();
        }
      } else {
        std::this_thread::sleep_for(nextFrame - now);
      }
    }
  }

  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* pictureTexture = nullptr;
  SDL_Texture* scaledTexture = nullptr;
  PixelSize scaledSize;
  SDL_Rect windowedPlace{int(SDL_WINDOWPOS_CENTERED), int(SDL_WINDOWPOS_CENTERED),
                         windowedWidth, windowedHeight};
  int maxTextureWidth = 0;
  int maxTextureHeight = 0;
  bool videoStarted = false;
  bool useVsync = false;
  bool ending = false;
  bool needsRedraw = false;
  Clock::duration framePeriod = Clock::duration::zero();
  Clock::time_point nextFrame;
  std::deque<std::string> keys;
  Picture last;
};

}  // namespace

std::unique_ptr<Presenter> openWindowPresenter(const PresenterOptions& options,
                                               std::string& error) {
  auto presenter = std::make_unique<WindowPresenter>();
  if (!presenter->open(options, error)) return nullptr;
  return presenter;
}

bool windowDisplayReachable() {
  // Without a display named anywhere, don't let the video drivers probe (and
  // complain on standard error) at all.
  const auto named = [](const char* variable) {
    const char* value = std::getenv(variable);
    return value != nullptr && *value != '\0';
  };
  if (!named("DISPLAY") && !named("WAYLAND_DISPLAY") && !named("SDL_VIDEODRIVER")) return false;
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return false;
  const bool reachable =
      isRealVideoDriver(SDL_GetCurrentVideoDriver()) && SDL_GetNumVideoDisplays() > 0;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  return reachable;
}

}  // namespace pelmorin

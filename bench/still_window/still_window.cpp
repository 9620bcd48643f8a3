// The reference for the window's idle cost: the least an SDL program can do
// to keep a picture on the screen at the display's pace, a still surface of
// the chart's window size presented whole every frame.
//   pelmorin-still-window FRAMES [WIDTH HEIGHT]
#define SDL_MAIN_HANDLED
#include <SDL.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 3600;
  const int width = argc > 3 ? std::atoi(argv[2]) : 1280;
  const int height = argc > 3 ? std::atoi(argv[3]) : 960;
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    std::fprintf(stderr, "cannot start SDL's video: %s\n", SDL_GetError());
    return 1;
  }
  SDL_Window* window =
      SDL_CreateWindow("still", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height, 0);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    std::fprintf(stderr, "cannot draw in a window: %s\n", SDL_GetError());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 170));
  // The chart's own default: the display's refresh, else 60 a second.
  SDL_DisplayMode mode{};
  const int rate =
      SDL_GetCurrentDisplayMode(0, &mode) == 0 && mode.refresh_rate > 0 ? mode.refresh_rate : 60;
  const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
      std::chrono::duration<double>(1.0 / rate));
  auto deadline = std::chrono::steady_clock::now();
  for (long frame = 0; frame < frames; ++frame) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      if (event.type == SDL_QUIT) frame = frames;
    }
    SDL_UpdateWindowSurface(window);
    deadline += period;
    std::this_thread::sleep_until(deadline);
  }
  SDL_DestroyWindow(window);
  SDL_Quit();
  return 0;
}

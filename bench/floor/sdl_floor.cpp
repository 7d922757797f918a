// The floor for the game's window: the cheapest SDL2 program that shows a
// 640x480 picture 15 times a second. It draws into the window's own surface,
// presents, and sleeps in SDL_WaitEventTimeout until the next frame is due.
// It runs until its window is closed or it is stopped.
#include <SDL2/SDL.h>

int main(int, char**) {
  if (SDL_Init(SDL_INIT_VIDEO) != 0) {
    SDL_Log("sdl_floor: %s", SDL_GetError());
    return 1;
  }
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  SDL_Window* window = SDL_CreateWindow("sdl_floor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                        640, 480, SDL_WINDOW_SHOWN);
  if (!window) {
    SDL_Log("sdl_floor: %s", SDL_GetError());
    return 1;
  }
  constexpr Uint64 FramesPerSecond = 15;
  const Uint64 start = SDL_GetTicks64();
  for (Uint64 frame = 0;; ++frame) {
    // A new picture every frame, made as cheaply as SDL makes one: the whole
    // surface filled, and a white band that moves down by 8 rows.
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface) {
      SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x20, 0x40, 0x80));
      const SDL_Rect band = {0, static_cast<int>(frame * 8 % 480), 640, 32};
      SDL_FillRect(surface, &band, SDL_MapRGB(surface->format, 255, 255, 255));
      SDL_UpdateWindowSurface(window);
    }
    const Uint64 due = start + (frame + 1) * 1000 / FramesPerSecond;
    for (;;) {
      const Uint64 now = SDL_GetTicks64();
      if (now >= due) break;
      SDL_Event event;
      if (SDL_WaitEventTimeout(&event, static_cast<int>(due - now)) &&
          (event.type == SDL_QUIT ||
           (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE))) {
        SDL_DestroyWindow(window);
        SDL_Quit();
        return 0;
      }
    }
  }
}

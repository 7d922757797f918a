// The program as it starts, with the window closed as soon as SDL is up: the
// title still draws and presents its first pass, then the program ends. Its
// run time from exec to exit bounds the time to the first title frame.
#include <SDL2/SDL.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "game/title.h"

int main() {
  std::atomic<bool> done{false};
  std::thread closer([&done] {
    while (!done) {
      if (SDL_WasInit(SDL_INIT_EVENTS)) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  });
  const int code = VeltraneMain();
  done = true;
  closer.join();
  return code;
}

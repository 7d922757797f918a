// The floor for the title's first picture: the plainest SDL2 + SDL2_ttf
// program that finds a Japanese font with fontconfig as the game does
// (IPAGothic, else any font for the Japanese language) and shows a 640x480
// picture with one line of text in it. It then waits until its window is
// closed or it is stopped.
#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>
#include <strings.h>

#include <string>

namespace {

std::string MatchFontFile(const char* pattern, const char* family) {
  std::string file;
  FcPattern* query = FcNameParse(reinterpret_cast<const FcChar8*>(pattern));
  if (!query) return file;
  FcConfigSubstitute(nullptr, query, FcMatchPattern);
  FcDefaultSubstitute(query);
  FcResult result;
  FcPattern* match = FcFontMatch(nullptr, query, &result);
  FcChar8* value = nullptr;
  bool accepted = match != nullptr;
  if (match && family) {
    accepted = FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch &&
               strcasecmp(reinterpret_cast<const char*>(value), family) == 0;
  }
  if (accepted && FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch)
    file = reinterpret_cast<const char*>(value);
  if (match) FcPatternDestroy(match);
  FcPatternDestroy(query);
  return file;
}

}  // namespace

int main(int, char**) {
  SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
  if (SDL_Init(SDL_INIT_VIDEO) != 0 || TTF_Init() != 0) {
    SDL_Log("title_floor: %s", SDL_GetError());
    return 1;
  }
  SDL_Window* window = SDL_CreateWindow("title_floor", SDL_WINDOWPOS_CENTERED,
                                        SDL_WINDOWPOS_CENTERED, 640, 480, SDL_WINDOW_SHOWN);
  SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
  if (!surface) {
    SDL_Log("title_floor: %s", SDL_GetError());
    return 1;
  }
  std::string file;
  if (FcInit()) {
    file = MatchFontFile("IPAGothic", "IPAGothic");
    if (file.empty()) file = MatchFontFile("sans:lang=ja", nullptr);
    FcFini();
  }
  TTF_Font* font = file.empty() ? nullptr : TTF_OpenFont(file.c_str(), 32);
  if (!font) {
    SDL_Log("title_floor: no Japanese font (%s)", file.c_str());
    return 1;
  }
  SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0x20, 0x40, 0x80));
  SDL_Surface* text = TTF_RenderUTF8_Blended(font, "一人　ソリティア風", {255, 255, 255, 255});
  SDL_Rect at = {300, 400, 0, 0};
  if (text) SDL_BlitSurface(text, nullptr, surface, &at);
  SDL_FreeSurface(text);
  SDL_UpdateWindowSurface(window);
  for (SDL_Event event; SDL_WaitEvent(&event);) {
    if (event.type == SDL_QUIT) break;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_EXPOSED)
      SDL_UpdateWindowSurface(window);
  }
  TTF_CloseFont(font);
  TTF_Quit();
  SDL_Quit();
  return 0;
}

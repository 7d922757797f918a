// The text and image libraries, opened on first use instead of with the
// program: SDL2_ttf, SDL2_image and fontconfig bring about twenty libraries
// with them, and loading those at start delays the window's first frame by
// several milliseconds (more symbols to bind, a larger process for SDL's
// helper fork). Each table is opened once; nullptr when a library or one of
// its functions is missing, which is logged once.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_image.h>
#include <SDL2/SDL_ttf.h>
#include <fontconfig/fontconfig.h>

struct KitTextLibrary {
  decltype(&TTF_Init) Init;
  decltype(&TTF_Quit) Quit;
  decltype(&TTF_OpenFont) OpenFont;
  decltype(&TTF_CloseFont) CloseFont;
  decltype(&TTF_SetFontStyle) SetFontStyle;
  decltype(&TTF_RenderUTF8_Blended) RenderUTF8_Blended;
  decltype(&TTF_FontHeight) FontHeight;
  decltype(&TTF_SizeUTF8) SizeUTF8;
};

struct KitFontLookup {
  decltype(&FcInit) Init;
  decltype(&FcFini) Fini;
  decltype(&FcNameParse) NameParse;
  decltype(&FcConfigSubstitute) ConfigSubstitute;
  decltype(&FcDefaultSubstitute) DefaultSubstitute;
  decltype(&FcFontMatch) FontMatch;
  decltype(&FcPatternGetString) PatternGetString;
  decltype(&FcPatternGetLangSet) PatternGetLangSet;
  decltype(&FcLangSetHasLang) LangSetHasLang;
  decltype(&FcPatternDestroy) PatternDestroy;
};

struct KitImageLibrary {
  decltype(&IMG_LoadPNG_RW) LoadPNG_RW;
  decltype(&IMG_LoadJPG_RW) LoadJPG_RW;
  decltype(&IMG_SavePNG) SavePNG;
};

const KitTextLibrary* TextLibrary();
const KitFontLookup* FontLookup();
const KitImageLibrary* ImageLibrary();

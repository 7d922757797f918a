#include "kit/libraries.h"

#include <dlfcn.h>

#include "kit/kit.h"

namespace {

// Opens the library and fills the table from its symbols, in the order of
// names; false when the library or a symbol is missing (the table is then
// not used). The library stays loaded for the rest of the run.
bool OpenLibrary(const char* soname, const char* const* names, void** slots, int count) {
  void* library = dlopen(soname, RTLD_NOW | RTLD_LOCAL);
  if (!library) {
    AppLogAdd("%s could not be opened: %s", soname, dlerror());
    return false;
  }
  for (int i = 0; i < count; ++i) {
    slots[i] = dlsym(library, names[i]);
    if (!slots[i]) {
      AppLogAdd("%s has no %s", soname, names[i]);
      return false;
    }
  }
  return true;
}

// Each table is a run of function pointers, filled in the order of its names.
template <typename Table, int Count>
const Table* Opened(const char* soname, const char* const (&names)[Count]) {
  static_assert(sizeof(Table) == Count * sizeof(void*), "one name for each function");
  static Table table;
  static const bool opened = OpenLibrary(soname, names, reinterpret_cast<void**>(&table), Count);
  return opened ? &table : nullptr;
}

}  // namespace

const KitTextLibrary* TextLibrary() {
  static const char* const names[] = {"TTF_Init",         "TTF_Quit",
                                      "TTF_OpenFont",     "TTF_CloseFont",
                                      "TTF_SetFontStyle", "TTF_RenderUTF8_Blended",
                                      "TTF_FontHeight",   "TTF_SizeUTF8"};
  return Opened<KitTextLibrary>(KIT_SDL2_TTF_SONAME, names);
}

const KitFontLookup* FontLookup() {
  static const char* const names[] = {"FcInit",
                                      "FcFini",
                                      "FcNameParse",
                                      "FcConfigSubstitute",
                                      "FcDefaultSubstitute",
                                      "FcFontMatch",
                                      "FcPatternGetString",
                                      "FcPatternGetLangSet",
                                      "FcLangSetHasLang",
                                      "FcPatternDestroy"};
  return Opened<KitFontLookup>(KIT_FONTCONFIG_SONAME, names);
}

const KitImageLibrary* ImageLibrary() {
  static const char* const names[] = {"IMG_LoadPNG_RW", "IMG_LoadJPG_RW", "IMG_SavePNG"};
  return Opened<KitImageLibrary>(KIT_SDL2_IMAGE_SONAME, names);
}

/*
 * Creates RGBA surfaces and saves them as PNG, adding an XML description when there are attributes
 * to record.
 */
#include "tools/content/image_out.h"

#include <SDL2/SDL_image.h>

#include <cstdio>

namespace content {

SDL_Surface* NewRgbaSurface(int width, int height) {
  // SDL names packed formats from the highest byte down, so on little-endian machines ABGR8888
  // lies in memory as R, G, B, A.
  return SDL_CreateRGBSurfaceWithFormat(0, width, height, 32, SDL_PIXELFORMAT_ABGR8888);
}

bool SavePngWithDescription(SDL_Surface* image, const std::string& png_path, const std::vector<Attribute>& attrs) {
  if (IMG_SavePNG(image, png_path.c_str()) != 0) {
    fprintf(stderr, "%s: %s\n", png_path.c_str(), IMG_GetError());
    return false;
  }
  if (attrs.empty()) return true;
  std::string xml_path = png_path + ".xml";
  FILE* f = fopen(xml_path.c_str(), "wb");
  if (!f) {
    perror(xml_path.c_str());
    return false;
  }
  fprintf(f, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<image");
  for (const Attribute& a : attrs) fprintf(f, " %s=\"%s\"", a.name.c_str(), a.value.c_str());
  fprintf(f, "/>\n");
  // Buffered text may reach the disk only here, so a full disk can first show up now.
  if (fclose(f) != 0) {
    perror(xml_path.c_str());
    return false;
  }
  return true;
}

}  // namespace content

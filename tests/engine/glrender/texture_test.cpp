// Textures: decoding, upload, descriptions and the resource manager's use of the loader.
#include <GL/gl.h>
#include <SDL_image.h>
#include <sys/resource.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/glrender/texture_gl.h"
#include "engine/resource/resource.h"
#include "tests/engine/glrender/gl_fixture.h"

namespace Zarnith {
namespace {

// Five colours, among them a half transparent one and a fully transparent one whose red, green and
// blue must survive too. In a 5 x 3 Checker each row starts one colour later (red, green, blue),
// so flipped or shifted rows show up as wrong texels.
const std::vector<VIColor> kPixels = {{255, 0, 0}, {0, 255, 0, 128}, {0, 0, 255}, {10, 20, 30, 0}, {255, 255, 255}};

// Gives the caller ownership of the texture, or null when loading failed. The cast of a null
// pointer is null as well, so the check inside fails only for a texture of another class. A
// successful load leaves the texture bound, which BoundTexels and BoundParameter rely on.
std::unique_ptr<ZNTextureAP> Load(RendererAP& r, FileSystem& fs, const char* path) {
  ZNTexture* t = r.LoadResource(path, &fs);
  auto* ap = dynamic_cast<ZNTextureAP*>(t);
  EXPECT_EQ(ap, t);
  return std::unique_ptr<ZNTextureAP>(ap);
}

// The bound texture's level 0 as bytes red, green, blue, alpha.
std::vector<VIColor> BoundTexels(int w, int h) {
  // The size must be that of the bound texture: GL writes the whole level, however small the
  // buffer is.
  std::vector<VIColor> px(size_t(w) * h);
  // Rows are packed without padding. A row of 5 texels has 20 bytes, which an alignment of 8 would
  // stretch to 24.
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
  return px;
}

GLint BoundParameter(GLenum name) {
  GLint v = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, name, &v);
  return v;
}

// write must save the image under exactly the name given in name, since the test loads that file
// next.
struct Format {
  const char* name;
  void (*write)(const Image&);
  bool opaque;  // the format keeps no alpha
};

const Format kFormats[] = {
    {"rgba.png", [](const Image& im) { WritePng("rgba.png", im); }, false},
    // Opaque, so that it decodes to indices (with transparency it would come out as RGBA).
    {"palette.png",
     [](const Image& im) {
       Image opaque = im;
       for (VIColor& c : opaque.px) c.a = 255;
       WritePng("palette.png", opaque, true);
     },
     true},
    {"rgb.bmp",
     [](const Image& im) {
       // The surface does not copy the pixels it is made from, so this copy has to outlive it. It
       // also gives SDL the writable pointer it asks for.
       std::vector<VIColor> px = im.px;
       SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(px.data(), im.w, im.h, 32, im.w * 4,
                                                           SDL_PIXELFORMAT_ABGR8888);
       // Converting to 24 bits drops the alpha before the file is saved.
       SDL_Surface* rgb = SDL_ConvertSurfaceFormat(s, SDL_PIXELFORMAT_RGB24, 0);
       SDL_SaveBMP(rgb, "rgb.bmp");
       SDL_FreeSurface(rgb);
       SDL_FreeSurface(s);
     },
     true},
};

// Five texels make an awkward row: 15 bytes at three bytes a texel, or 5 as indices, neither a
// multiple of four. An upload that mistakes the row padding would skew the second and third rows.
TEST_F(GLTest, ImagesOfEveryFormatUploadAsRedGreenBlueAlpha) {
  Image src = Checker(5, 3, kPixels);
  for (const Format& f : kFormats) {
    SCOPED_TRACE(f.name);
    f.write(src);
    auto t = Load(*r, fs, f.name);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->GetWidth(), 5u);
    EXPECT_EQ(t->GetHeight(), 3u);
    std::vector<VIColor> got = BoundTexels(5, 3);
    for (size_t i = 0; i < got.size(); ++i) {
      VIColor want = src.px[i];
      // For an opaque format {0, 255, 0, 128} has to come back as {0, 255, 0, 255}.
      if (f.opaque) want.a = 255;
      EXPECT_TRUE(ColourNear(got[i], want, 0)) << "texel " << i;
      EXPECT_EQ(got[i].a, want.a) << "texel " << i;
    }
  }
  // The palette file really decodes to indices, so the conversion path was taken.
  SDL_Surface* s = IMG_Load("palette.png");
  ASSERT_NE(s, nullptr);
  EXPECT_TRUE(SDL_ISPIXELFORMAT_INDEXED(s->format->format));
  SDL_FreeSurface(s);
}

// The image size is part of the case because tile counts can be derived from it.
struct Description {
  int w, h;
  const char* xml;  // null: no description file
  uint32_t x_tiles, y_tiles;
  GLint mag, wrap_s, wrap_t;
};

// A tile size is divided into the image size: 256 / 64 = 4 and 128 / 64 = 2. A result of 0, as
// from 100 / 128, becomes 1, and so does a count or size of 0. A count given outright wins over a
// size, so x_tiles 3 beats 100 / 10. Only wrap value 1 clamps and only filter 0 is nearest among
// the values tried. Broken XML or another root element leaves all defaults, even for attributes
// that could be read.
const Description kDescriptions[] = {
    {256, 128, nullptr, 1, 1, GL_LINEAR, GL_REPEAT, GL_REPEAT},
    {256, 128, "<image x_tilesize=\"64\" y_tilesize=\"64\"/>", 4, 2, GL_LINEAR, GL_REPEAT, GL_REPEAT},
    {100, 100, "<image x_tilesize=\"128\"/>", 1, 1, GL_LINEAR, GL_REPEAT, GL_REPEAT},
    {100, 100, "<image x_tiles=\"3\" x_tilesize=\"10\"/>", 3, 1, GL_LINEAR, GL_REPEAT, GL_REPEAT},
    {64, 32, "<image x_tilesize=\"0\" y_tiles=\"0\"/>", 1, 1, GL_LINEAR, GL_REPEAT, GL_REPEAT},
    {64, 32, "<image filter=\"0\" wrapx=\"1\"/>", 1, 1, GL_NEAREST, GL_CLAMP_TO_EDGE, GL_REPEAT},
    {64, 32, "<image wrapx=\"2\" wrapy=\" 1\" filter=\"7\"/>", 1, 1, GL_LINEAR, GL_REPEAT, GL_CLAMP_TO_EDGE},
    {64, 32, "<image filter=\"0\" x_tiles=\"4\"", 1, 1, GL_LINEAR, GL_REPEAT, GL_REPEAT},  // broken XML
    {64, 32, "<texture filter=\"0\" x_tiles=\"4\"/>", 1, 1, GL_LINEAR, GL_REPEAT, GL_REPEAT},
};

TEST_F(GLTest, DescriptionSetsTilesFilterAndWrap) {
  for (const Description& d : kDescriptions) {
    SCOPED_TRACE(d.xml ? d.xml : "no description");
    // A description left by an earlier case would otherwise apply to an image that should have
    // none. Removing a file that does not exist is no error.
    std::filesystem::remove("tiles.png.xml");
    WritePng("tiles.png", Checker(d.w, d.h, {VIColor(1, 2, 3)}));
    if (d.xml) WriteFile("tiles.png.xml", d.xml);
    auto t = Load(*r, fs, "tiles.png");
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->x_tiles, d.x_tiles);
    EXPECT_EQ(t->y_tiles, d.y_tiles);
    // The new texture stays bound.
    EXPECT_EQ(BoundParameter(GL_TEXTURE_MAG_FILTER), d.mag);
    // The filter attribute governs magnification only; minification stays linear even with filter
    // 0.
    EXPECT_EQ(BoundParameter(GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(BoundParameter(GL_TEXTURE_WRAP_S), d.wrap_s);
    EXPECT_EQ(BoundParameter(GL_TEXTURE_WRAP_T), d.wrap_t);
  }
}

// Leaves whole.png in the working directory as well as returning its bytes;
// UnreadableImagesGiveNull loads that file at its end.
std::string PngBytes() {
  WritePng("whole.png", Checker(8, 8, kPixels));
  std::ifstream in("whole.png", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST_F(GLTest, UnreadableImagesGiveNull) {
  const std::string png = PngBytes();
  // The last entry passes its length because the bytes contain zeros, at which a plain C string
  // would end.
  const std::pair<const char*, std::string> files[] = {
      {"empty.png", ""},
      {"text.png", "this is not an image"},
      {"signature.png", png.substr(0, 8)},
      {"half.png", png.substr(0, png.size() / 2)},
      {"bmpheader.bmp", std::string("BM\x36\x00\x00\x00", 6)},
  };
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    WriteFile(name, bytes);
    EXPECT_EQ(Load(*r, fs, name), nullptr);
  }
  EXPECT_EQ(Load(*r, fs, "missing.png"), nullptr);
  // The uncut file loads, so the nulls above come from the damage and not from the way the files
  // are made.
  EXPECT_NE(Load(*r, fs, "whole.png"), nullptr);
}

// The checksum PNG stores after each chunk, worked out bit by bit. 0u - (c & 1) is all ones when
// the lowest bit is set and 0 otherwise, so it switches the xor on or off without a branch.
uint32_t Crc32(const std::string& bytes) {
  uint32_t c = 0xFFFFFFFFu;
  for (unsigned char b : bytes) {
    c ^= b;
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
  }
  return ~c;
}

// Overwrites four existing bytes, highest first: 12000 is 0x2EE0 and becomes 00 00 2E E0. The
// string must already reach to at + 4.
void PutBe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (24 - 8 * i));
}

// The same with the lowest byte first, as BMP wants it: 12000 becomes E0 2E 00 00.
void PutLe32(std::string& s, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) s[at + size_t(i)] = char(v >> (8 * i));
}

// The peak never falls during the life of the process, so a difference of two readings shows only
// growth beyond the highest point so far. Linux counts it in kilobytes.
long PeakKilobytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss;
}

// A header that claims a huge image in a file of a few bytes must not make the decoder take
// the memory of the image it claims.
TEST_F(GLTest, HugeClaimedSizesAreRefusedBeforeDecoding) {
  const uint32_t kSide = 12000;  // 576 MB of pixels
  std::string png = PngBytes();  // a whole 8 x 8 image; only its header lies
  // Width and height stand at offsets 16 and 20 of a PNG. The checksum at 29 covers the 17 bytes
  // from 12, the chunk's type and its 13 bytes of data, so it must be worked out after both are
  // changed. With a stale one the file could be refused for its checksum and the size would go
  // untested.
  PutBe32(png, 16, kSide);
  PutBe32(png, 20, kSide);
  PutBe32(png, 29, Crc32(png.substr(12, 17)));
  // Only the two BMP headers, 14 + 40 = 54 bytes, with no pixels behind them.
  std::string bmp(54, '\0');
  bmp[0] = 'B';
  bmp[1] = 'M';
  PutLe32(bmp, 2, 54);
  PutLe32(bmp, 10, 54);
  PutLe32(bmp, 14, 40);
  PutLe32(bmp, 18, kSide);
  PutLe32(bmp, 22, uint32_t(-int32_t(kSide)));  // rows from the top
  bmp[26] = 1;
  bmp[28] = 24;
  // A JPEG frame header, and a GIF whose first frame is larger than its screen.
  const std::string jpg("\xFF\xD8\xFF\xC0\x00\x0B\x08\x2E\xE0\x2E\xE0\x01\x01\x11\x00"
                        "\xFF\xDA\x00\x08\x01\x01\x00\x00\x3F\x00\xFF\xD9",
                        27);
  const std::string gif("GIF89a\x01\x00\x01\x00\x80\x00\x00\x00\x00\x00\xFF\xFF\xFF"
                        "\x21\xF9\x04\x00\x00\x00\x00\x00"
                        "\x2C\x00\x00\x00\x00\xE0\x2E\xE0\x2E\x00\x02\x02\x44\x01\x00\x3B",
                        43);
  const std::pair<const char*, std::string> files[] = {
      {"huge.png", png}, {"huge.bmp", bmp}, {"huge.jpg", jpg}, {"huge.gif", gif}};
  for (const auto& [name, bytes] : files) {
    SCOPED_TRACE(name);
    WriteFile(name, bytes);
    const long before = PeakKilobytes();
    EXPECT_EQ(Load(*r, fs, name), nullptr);
    // The limit is 256 MB, well below the 576 MB of the full image at four bytes a pixel.
    EXPECT_LT(PeakKilobytes() - before, 256 * 1024);
  }
}

// The manager loads textures through the renderer and answers failures with its fallback.
TEST_F(GLTest, ManagerLoadsThroughRendererWithFallback) {
  // The fallback image must be in place before bad.png is asked for. Its width of 4 tells it apart
  // from good.png with 16.
  WritePng("internaldata/fallback/tex.png", Checker(4, 4, {VIColor(255, 0, 255)}));
  WritePng("good.png", Checker(16, 8, kPixels));
  WriteFile("bad.png", "garbage");
  ResourceManager& m = ResourceManager::GetInstance();
  auto* good = dynamic_cast<ZNTextureAP*>(m.Query(UseTexture("good.png"), ZNRESCLASS_TEXTURE));
  auto* bad = dynamic_cast<ZNTextureAP*>(m.Query(UseTexture("bad.png"), ZNRESCLASS_TEXTURE));
  ASSERT_NE(good, nullptr);
  ASSERT_NE(bad, nullptr);
  EXPECT_EQ(good->GetWidth(), 16u);
  EXPECT_EQ(bad->GetWidth(), 4u);
  EXPECT_NE(good->GetGLName(), bad->GetGLName());
}

// Without a window there is no GL texture, so the name stays 0, but the file and its description
// are still read: 32 / 8 = 4 tiles across.
TEST_F(GLTest, TextureWithoutContextKeepsSizeAndDescription) {
  WritePng("plain.png", Checker(32, 16, kPixels));
  WriteFile("plain.png.xml", "<image x_tilesize=\"8\"/>");
  std::unique_ptr<RendererAP> bare(RendererAP::Create(nullptr, false, 0, 0, 0, true));
  std::unique_ptr<ZNTexture> t(bare->LoadResource("plain.png", &fs));
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->GetWidth(), 32u);
  EXPECT_EQ(t->x_tiles, 4u);
  EXPECT_EQ(static_cast<ZNTextureAP*>(t.get())->GetGLName(), 0u);
}

TEST_F(GLTest, BindingAResourceOfAnotherClassStops) {
  // The threadsafe style starts the test program anew for the child instead of only forking, which
  // matters once a window and its GL driver may have threads running. The child repeats the set-up
  // above before it reaches the fatal call.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  WriteFile("m.znm", "0 0 0");
  ResourceManager& m = ResourceManager::GetInstance();
  uint32_t mesh = m.GetResId("m.znm", ZNRESCLASS_MESH);
  m.AddUser(mesh);
  used.push_back(mesh);
  // The parentheses are escaped because the text is a regular expression.
  EXPECT_DEATH(r->SetTexture(mesh), "res->GetResourceType\\(\\) == ZNRESCLASS_TEXTURE");
}

}  // namespace
}  // namespace Zarnith

// Every packaged asset loads through the engine's own readers, and the assets the objects
// name by default are there, in the classes and with the contents they are used as.
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/resource/mesh.h"
#include "engine/resource/texture.h"
#include "engine/sound/mixer_decoder.h"
#include "tests/data/package_fixture.h"

namespace Zarnith {
namespace {

using Assets = PackageTest;

TEST_F(Assets, EveryCatalogueEntryLoadsWithoutFallback) {
  ResourceManager& mgr = ResourceManager::GetInstance();
  const uint32_t listed = uint32_t(Catalogue().size());
  ASSERT_GT(listed, 0u);
  testing::internal::CaptureStderr();
  for (uint32_t id = 0; id < listed; ++id) {
    mgr.AddUser(id);
    used.push_back(id);
  }
  std::string errors = testing::internal::GetCapturedStderr();
  EXPECT_EQ(errors, "");
  for (uint32_t id : used) EXPECT_TRUE(mgr.IsValidForQuery(id)) << Catalogue()[id].name;
  // Meshes and fonts name their textures; every one of those is packaged and loaded too.
  for (uint32_t id = listed; id < mgr.GetResCount(); ++id) {
    std::string name = mgr.GetResName(id);
    if (name.rfind("$internaldata/", 0) == 0) continue;
    ADD_FAILURE() << name << " is used but not in the catalogue";
  }
}

// Sound files whose header alone would load: every one must decode to audible sound.
TEST_F(Assets, SoundsDecodeToAudibleSound) {
  const MixFileCallbacks files = {FMODOpenCallback, FMODCloseCallback, FMODReadCallback, FMODSeekCallback};
  int streams = 0;
  for (const Entry& e : Catalogue()) {
    if (e.res_class > ZNRESCLASS_SOUND_STREAM) continue;
    SCOPED_TRACE(e.name);
    auto file = std::make_unique<MixFile>(files);
    ASSERT_EQ(file->Open(e.name.c_str()), kMixOk);
    std::unique_ptr<MixDecoder> d = OpenDecoder(std::move(file));
    ASSERT_TRUE(d);
    ASSERT_EQ(d->format, AUDIO_S16SYS);
    const double seconds = double(d->length) / d->rate;
    if (e.res_class == ZNRESCLASS_SOUND_STREAM) {
      ++streams;
      // Background music: long enough that a level does not hear one phrase over and over.
      EXPECT_GE(seconds, 45.0);
    } else {
      EXPECT_GT(seconds, 0.03);
      EXPECT_LT(seconds, 5.0);
    }
    std::vector<int16_t> pcm(4096 * size_t(d->channels));
    double sum = 0;
    int peak = 0;
    uint64_t n = 0;
    for (size_t got; (got = d->Read(reinterpret_cast<uint8_t*>(pcm.data()), 4096)) > 0;) {
      for (size_t i = 0; i < got * size_t(d->channels); ++i) {
        sum += double(pcm[i]) * pcm[i];
        peak = std::max(peak, std::abs(int(pcm[i])));
      }
      n += got * uint64_t(d->channels);
    }
    ASSERT_GT(n, 0u);
    EXPECT_GT(std::sqrt(sum / double(n)), 300.0) << "too quiet";
    EXPECT_LT(peak, 32767) << "clipped";
  }
  EXPECT_GT(streams, 0);
}

// What the family's objects play and draw by default: a name missing here would play or draw
// a fallback in the game.
TEST_F(Assets, DefaultAssetsArePackaged) {
  struct Want {
    const char* name;
    uint32_t res_class;
  };
  const Want wants[] = {
      {"data/sound/wbfire.wav", 0},          {"data/sound/wel_death.wav", 0},
      {"data/sound/wel_hover.wav", 0},       {"data/sound/wel_hurt1.wav", 0},
      {"data/sound/wel_hurt2.wav", 0},       {"data/sound/moo_explode.wav", 0},
      {"data/sound/moo_inflate.wav", 0},     {"data/sound/throwmoo.wav", 0},
      {"data/sound/wahee1.wav", 0},          {"data/sound/wahee2.wav", 0},
      {"data/sound/wel_jump.wav", 0},        {"data/sound/wel_land.wav", 0},
      {"data/sound/collect_dreamstone.wav", 0}, {"data/sound/collect_dreamstone_big.wav", 0},
      {"data/sound/wel_fall_down.wav", 0},   {"data/sound/collect_star.wav", 0},
      {"data/sound/collect_star_all.wav", 0}, {"data/sound/menu_accept.wav", 0},
      {"data/sound/wel_1up.wav", 0},         {"data/sound/pause_enter.wav", 0},
      {"data/sound/pause_leave.wav", 0},     {"data/sound/menu_navigate.wav", 0},
      {"data/sound/switch.wav", 0},          {"data/sound/swoosh.wav", 0},
      {"data/sound/discharge.wav", 0},       {"data/sound/laser.mp3", 0},
      {"data/music/title.ogg", 1},           {"data/music/hub.ogg", 1},
      {"data/music/vision1.ogg", 1},         {"data/music/vision2.ogg", 1},
      {"data/music/vision3.ogg", 1},         {"data/music/gyro.ogg", 1},
      {"data/textures/particles.png", 2},    {"data/textures/shadow.png", 2},
      {"data/textures/heart.png", 2},        {"data/textures/star2d.png", 2},
      {"data/textures/gyro/pickup_diffuse.png", 2}, {"data/textures/gyro/pickup_spec.png", 2},
      {"data/textures/gyro/gravity_switch.png", 2}, {"data/textures/font_hud.xml", 3},
      {"data/textures/font_menu.xml", 3},
      {"data/welmio.zna", 5},                {"data/zidu/tarvelle.zna", 5},
      {"data/moo.zna", 5},                   {"data/flying_moo.zna", 5},
      {"data/spiker.zna", 5},                {"data/moo_infl.znm", 4},
      {"data/flying_moo_infl.znm", 4},       {"data/dreamstone.znm", 4},
      {"data/ds_large.znm", 4},              {"data/star.znm", 4},
      {"data/heart_item.znm", 4},            {"data/coin_item.znm", 4},
      {"data/checkpoint.znm", 4},            {"data/switch.znm", 4},
      {"data/switch2.znm", 4},
  };
  for (const Want& w : wants) {
    auto it = std::find_if(Catalogue().begin(), Catalogue().end(), [&](const Entry& e) { return e.name == w.name; });
    ASSERT_NE(it, Catalogue().end()) << w.name;
    EXPECT_EQ(it->res_class, w.res_class) << w.name;
  }
}

// The actions and frames the characters' animation tables play.
TEST_F(Assets, CharactersHaveTheActionsTheirObjectsPlay) {
  struct Want {
    const char* name;
    std::vector<size_t> min_frames;  // per action
  };
  // The player: the fall runs to frame 39 and the landing to 59; death holds frame 15. The
  // zidu's fall stops at frame 13.
  const Want wants[] = {
      {"data/welmio.zna", {1, 2, 60, 6, 16, 1}},
      {"data/zidu/tarvelle.zna", {1, 2, 14, 6, 16, 1}},
      {"data/moo.zna", {1, 2}},
      {"data/flying_moo.zna", {1, 2}},
      {"data/spiker.zna", {2}},
  };
  ResourceManager& mgr = ResourceManager::GetInstance();
  for (const Want& w : wants) {
    auto* mesh = dynamic_cast<ZNAnimMesh*>(mgr.Query(Use(w.name, ZNRESCLASS_ANIMMESH), ZNRESCLASS_ANIMMESH));
    ASSERT_TRUE(mesh) << w.name;
    ASSERT_GE(mesh->GetActionCount(), w.min_frames.size()) << w.name;
    for (size_t a = 0; a < w.min_frames.size(); ++a)
      EXPECT_GE(mesh->GetFrameCount(a), w.min_frames[a]) << w.name << " action " << a;
  }
}

// Sheets that objects cut by tile counts or texture coordinates.
TEST_F(Assets, SheetsAreCutAsTheirObjectsExpect) {
  ResourceManager& mgr = ResourceManager::GetInstance();
  auto* sheet = dynamic_cast<ZNTexture*>(
      mgr.Query(Use("data/textures/gyro/gravity_switch.png", ZNRESCLASS_TEXTURE), ZNRESCLASS_TEXTURE));
  ASSERT_TRUE(sheet);
  // Two by two tiles of 32 pixels: the switch draws a tile one world unit wide at scale 0.5.
  EXPECT_EQ(sheet->GetWidth(), 64u);
  EXPECT_EQ(sheet->GetHeight(), 64u);
  EXPECT_EQ(sheet->x_tiles, 2u);
  EXPECT_EQ(sheet->y_tiles, 2u);
  auto* atlas =
      dynamic_cast<ZNTexture*>(mgr.Query(Use("data/textures/particles.png", ZNRESCLASS_TEXTURE), ZNRESCLASS_TEXTURE));
  ASSERT_TRUE(atlas);
  // A square atlas whose sixteen cells are whole pixels; clamped so edge cells do not wrap.
  EXPECT_EQ(atlas->GetWidth(), atlas->GetHeight());
  EXPECT_EQ(atlas->GetWidth() % 4, 0u);
  EXPECT_EQ(atlas->wrapx, 1u);
  EXPECT_EQ(atlas->wrapy, 1u);
}

// A picture that clamps at its edges is drawn as a sprite: any light left at a clamped edge
// shows as a faint frame round it. Every such picture is clear there, and so is every cell of
// the particle atlas, whose pictures objects cut by texture coordinates. The exit's gate and
// its prompt are sprites of that kind.
TEST_F(Assets, SpritesAreClearAtTheirEdges) {
  ResourceManager& mgr = ResourceManager::GetInstance();
  for (const Entry& e : Catalogue()) {
    if (e.res_class != ZNRESCLASS_TEXTURE || e.name.rfind("data/textures/models/", 0) == 0) continue;
    SCOPED_TRACE(e.name);
    auto* texture = dynamic_cast<ZNTexture*>(mgr.Query(Use(e.name, ZNRESCLASS_TEXTURE), ZNRESCLASS_TEXTURE));
    ASSERT_TRUE(texture);
    const bool clamp_x = texture->wrapx == 1, clamp_y = texture->wrapy == 1;
    if (e.name == "data/textures/scenery/exit_gate.png" || e.name == "data/textures/scenery/exit_prompt.png")
      EXPECT_TRUE(clamp_x && clamp_y);
    if (!clamp_x && !clamp_y) continue;
    std::unique_ptr<ReadStream> s(fs->OpenBinary(e.name.c_str()));
    ASSERT_TRUE(s);
    std::vector<uint8_t> bytes(s->GetSize());
    ASSERT_EQ(s->Read(uint32_t(bytes.size()), bytes.data()), bytes.size());
    SDL_Surface* loaded = IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), int(bytes.size())), 1);
    ASSERT_TRUE(loaded) << IMG_GetError();
    SDL_Surface* image = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ABGR8888, 0);
    SDL_FreeSurface(loaded);
    ASSERT_TRUE(image);
    const auto alpha = [&](int x, int y) { return static_cast<const uint8_t*>(image->pixels)[y * image->pitch + 4 * x + 3]; };
    const int cells = e.name == "data/textures/particles.png" ? 4 : 1;
    int faults = 0;
    for (int cy = 0; cy < cells; ++cy)
      for (int cx = 0; cx < cells; ++cx) {
        const int x0 = cx * image->w / cells, x1 = (cx + 1) * image->w / cells;
        const int y0 = cy * image->h / cells, y1 = (cy + 1) * image->h / cells;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x) {
            const bool edge = (clamp_x && (x == x0 || x == x1 - 1)) || (clamp_y && (y == y0 || y == y1 - 1));
            if (edge && alpha(x, y) != 0 && faults++ < 3)
              ADD_FAILURE() << "alpha " << int(alpha(x, y)) << " at (" << x << ", " << y << ")";
          }
      }
    SDL_FreeSurface(image);
  }
}

// The boost sound is encoded by lame, which pads the audio at both ends; the gapless
// information it writes lets the decoder give back exactly the synthesised half second.
TEST_F(Assets, Mp3DecodesToItsSynthesisedLength) {
  const MixFileCallbacks files = {FMODOpenCallback, FMODCloseCallback, FMODReadCallback, FMODSeekCallback};
  auto file = std::make_unique<MixFile>(files);
  ASSERT_EQ(file->Open("data/sound/laser.mp3"), kMixOk);
  std::unique_ptr<MixDecoder> d = OpenDecoder(std::move(file));
  ASSERT_TRUE(d);
  EXPECT_EQ(d->rate, 44100);
  EXPECT_EQ(d->channels, 1);
  EXPECT_EQ(d->length, 22050u);
  std::vector<uint8_t> pcm(4096 * size_t(d->FrameBytes()));
  uint64_t decoded = 0;
  for (size_t got; (got = d->Read(pcm.data(), 4096)) > 0;) decoded += got;
  EXPECT_EQ(decoded, d->length);
  // A seek halfway leaves half to decode.
  ASSERT_TRUE(d->Seek(11025));
  decoded = 0;
  for (size_t got; (got = d->Read(pcm.data(), 4096)) > 0;) decoded += got;
  EXPECT_EQ(decoded, 11025u);
}

TEST_F(Assets, Mp3IsAnMpegAudioStream) {
  std::unique_ptr<ReadStream> s(fs->OpenBinary("data/sound/laser.mp3"));
  ASSERT_TRUE(s);
  uint8_t head[3] = {};
  ASSERT_EQ(s->Read(3, head), 3u);
  const bool id3 = head[0] == 'I' && head[1] == 'D' && head[2] == '3';
  const bool frame_sync = head[0] == 0xFF && (head[1] & 0xE0) == 0xE0;
  EXPECT_TRUE(id3 || frame_sync);
}

}  // namespace
}  // namespace Zarnith

// A fall into a vision's first pit, run by the program beside the HUD without lives, so that the
// fall ends the run: the deepest frame of the fall (the player on the pit's floor, the view at
// its lowest) must show the level's own art in its lower part. The same fall is played once
// more on a copy of the vision whose backdrop is painted flat magenta: in that copy's deepest
// frame the lower quarter shows neither the backdrop nor the clear colour, so no fill ends in
// view there. Both frames are kept in the build tree.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>

#include "tests/support/frame_file.h"
#include "tests/testbed/gamelogic/platformer_play.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

constexpr uint32_t kMarker = 0xFFFF00FF;  // opaque magenta, as level colours are written

// A copy of the vision's source whose layers other than "play" draw in the marker: a plain white
// picture tinted with it.
bool WriteMarkedVision(int vision, const std::string& out) {
  std::ifstream in(std::string(ZN_TEST_SOURCE_DIR) + "/data/src/levels/platformer/vision" +
                   std::to_string(vision) + ".json");
  Json::Value source;
  Json::CharReaderBuilder reader;
  std::string errors;
  if (!Json::parseFromStream(reader, in, &source, &errors)) return false;
  for (Json::Value& layer : source["layers"]) {
    if (layer["name"].asString() == "play") continue;
    for (Json::Value& object : layer["objects"]) {
      object["fields"]["tex"] = "data/textures/hud/shade.png";
      object["fields"]["col"] = kMarker;
    }
  }
  std::ofstream(out + ".json") << source;
  const std::string levelc = (kBuild / "tools" / "levelc" / "znlevelc").string();
  return std::system(("'" + levelc + "' compile " + out + ".json " + out + " 2>levelc.txt").c_str()) == 0;
}

// Pixels of the frame's lower quarter for which `is` holds; -1 when the frame cannot be read.
template <class Pred>
int LowerQuarterPixels(const std::string& path, Pred is) {
  SDL_Surface* image = LoadFrame(path);
  if (!image) return -1;
  int n = 0;
  for (int y = image->h * 3 / 4; y < image->h; ++y)
    for (int x = 0; x < image->w; ++x) {
      const uint32_t px = FramePixel(image, x, y);
      n += is(int(px & 0xFF), int((px >> 8) & 0xFF), int((px >> 16) & 0xFF));
    }
  SDL_FreeSurface(image);
  return n;
}

bool ClearColour(int r, int g, int b) { return r == 0 && g == 0 && b == 0; }
bool Marker(int r, int g, int b) { return r > 200 && g < 60 && b > 200; }

struct PitFall {
  int vision;
  const char* how;     // the keys that take the player into the pit, in the shim's form
  long deepest;        // a frame after the landing, before the screen darkens
};

void PrintTo(const PitFall& c, std::ostream* os) { *os << "vision " << c.vision << ": " << c.how; }

class PitFallView : public testing::TestWithParam<PitFall> {};

TEST_P(PitFallView, TheDeepestFrameShowsTheLevelsArtBelow) {
  const PitFall& c = GetParam();
  ScratchDir scratch;
  const std::string name = "vision" + std::to_string(c.vision);
  const std::string hud = " 'data/levels/vision1.hud.lev|hud'";
  const std::string shot = (kBuild / "artifacts").string() + "/";
  Keys keys;
  keys.Add(c.how);

  Outcome out = Play(keys, {{c.deepest, name + "_pit_fall_deepest"}}, "-level 'data/levels/" + name + ".lev|main'" + hud);
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  EXPECT_EQ(LowerQuarterPixels(shot + name + "_pit_fall_deepest.png", ClearColour), 0);

  ASSERT_TRUE(WriteMarkedVision(c.vision, "marked.lev"));
  out = Play(keys, {{c.deepest, name + "_pit_fall_deepest_marked"}}, "-level 'marked.lev|main'" + hud);
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  const std::string marked = shot + name + "_pit_fall_deepest_marked.png";
  EXPECT_EQ(LowerQuarterPixels(marked, ClearColour), 0) << "the clear colour shows below the level";
  EXPECT_EQ(LowerQuarterPixels(marked, Marker), 0) << "the backdrop shows below the level";
  // The marker is there to be seen: above the ground.
  SDL_Surface* image = LoadFrame(marked);
  ASSERT_NE(image, nullptr);
  const uint32_t top = FramePixel(image, image->w / 2, 60);
  EXPECT_TRUE(Marker(int(top & 0xFF), int((top >> 8) & 0xFF), int((top >> 16) & 0xFF))) << std::hex << top;
  SDL_FreeSurface(image);
}

// Walked off the first pit's edge in vision 1; in visions 2 and 3 a running jump from the edge
// carries the player past the ferry and the first step platform waiting there (in vision 2 after
// a jump over the spike ball on the way).
INSTANTIATE_TEST_SUITE_P(Visions, PitFallView,
                         testing::Values(PitFall{1, "79@20-250", 345},
                                         PitFall{2, "79@20-300,29@135-155,29@236-262", 385},
                                         PitFall{3, "79@20-300,29@230-256", 398}),
                         [](const testing::TestParamInfo<PitFall>& info) {
                           return "Vision" + std::to_string(info.param.vision);
                         });

}  // namespace
}  // namespace Zarnith

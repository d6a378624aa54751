// The art a player sees, in frames of the program run under the frame shim (platformer_play.h)
// and kept in the build tree's artifacts/ for a person to look at: the wind bullet, vision 1's
// lift and the lives under the hearts, and the exit at the end of the pickups sample.
#include <gtest/gtest.h>
#include <json/json.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tests/support/frame_file.h"
#include "tests/testbed/gamelogic/platformer_play.h"
#include "tests/testbed/scratch.h"

namespace Zarnith {
namespace {

constexpr int kX = 27;

// A kept frame, read back.
class Kept {
 public:
  explicit Kept(const std::string& name) : image_(LoadFrame((kBuild / "artifacts" / (name + ".png")).string())) {}
  ~Kept() {
    if (image_) SDL_FreeSurface(image_);
  }
  Kept(const Kept&) = delete;
  Kept& operator=(const Kept&) = delete;
  bool Read() const { return image_ != nullptr; }
  // The pixels of the box that pass the test; the box is clipped to the frame.
  template <class F>
  int Count(int x0, int y0, int x1, int y1, F test) const {
    return CountPixels(image_, x0, y0, x1, y1, test);
  }

 private:
  SDL_Surface* image_;
};

// The gust's dark blue rim, which neither the sky, the ground nor the spike ball shows.
bool GustRim(int r, int g, int b) { return b > 100 && b > r + 60 && r < 90 && g < 130; }
// The lines the exit draws itself, which its gate must hide.
bool MarkerGrey(int r, int g, int b) { return r == 127 && g == 127 && b == 127; }
bool White(int r, int g, int b) { return r > 225 && g > 225 && b > 225; }

// A player facing a spike ball five units ahead on a meadow, seen by a still camera 12 units
// high centred at (2, 3), so a unit of the plane of play is 37.5 pixels: shot at the ball, the
// gust flies until it meets the ball and ends there; turned round and shot into the open, it
// flies its full six units and comes back.
TEST(ArtProgram, TheWindBulletShowsWhereItGoesAndWhereItStops) {
  ScratchDir scratch;
  const std::string levelc = (kBuild / "tools" / "levelc" / "znlevelc").string();
  const std::string source = std::string(ZN_TEST_SOURCE_DIR) + "/tests/testbed/gamelogic/wind_bullet.json";
  ASSERT_EQ(std::system(("'" + levelc + "' compile '" + source + "' wind_bullet.lev").c_str()), 0);
  Keys keys;
  keys.Press(kX, 40).Hold(kLeft, 70, 72).Press(kX, 100);
  const Outcome out = Play(keys,
                           {{39, "wind_bullet_before"},
                            {43, "wind_bullet_at_the_spike_ball"},
                            {46, "wind_bullet_ended_on_the_spike_ball"},
                            {106, "wind_bullet_missing_at_its_turn"}},
                           "-level wind_bullet.lev");
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  const auto sx = [](float x) { return int(400 + (x - 2) * 37.5f); };
  const auto sy = [](float y) { return int(225 - (y - 3) * 37.5f); };
  const int top = sy(4.5f), bottom = sy(0.8f);
  Kept before("wind_bullet_before"), at_ball("wind_bullet_at_the_spike_ball"),
      ended("wind_bullet_ended_on_the_spike_ball"), turn("wind_bullet_missing_at_its_turn");
  ASSERT_TRUE(before.Read() && at_ball.Read() && ended.Read() && turn.Read());
  // Against the frame before the shot, where the spike ball shows a little of that blue.
  const auto more = [&](const Kept& k, float x0, float x1) {
    return k.Count(sx(x0), top, sx(x1), bottom, GustRim) - before.Count(sx(x0), top, sx(x1), bottom, GustRim);
  };
  // Between the player and the ball, close to the ball.
  EXPECT_GT(more(at_ball, 1.5f, 4.2f), 300);
  EXPECT_LE(std::abs(more(ended, -10, 14)), 30) << "the gust went on past the ball";
  // Six units out on the left, as far as the bullet reaches.
  EXPECT_GT(more(turn, -7.2f, -4.8f), 300);
}

// The HUD's lives under its hearts, in the HUD's own units (a camera 30 high centred at the
// origin, 15 pixels a unit): white letters on their plate.
int LivesLetters(const Kept& frame) { return frame.Count(19, 55, 177, 87, White); }

// Vision 1 with the player put on the path left of the lift (and without the flyer, whose way
// crosses the lift's): walked under the lift while it is up, the player sees it come down and
// land flush with the path, then rides it up. The lives stay in view all the while.
TEST(ArtProgram, VisionOnesLiftLandsFlushAndCarriesThePlayer) {
  ScratchDir scratch;
  std::ifstream in(std::string(ZN_TEST_SOURCE_DIR) + "/data/src/levels/platformer/vision1.json");
  Json::Value source;
  Json::CharReaderBuilder reader;
  std::string errors;
  ASSERT_TRUE(Json::parseFromStream(reader, in, &source, &errors)) << errors;
  for (Json::Value& layer : source["layers"]) {
    Json::Value kept(Json::arrayValue);
    for (Json::Value& object : layer["objects"]) {
      Json::Value& fields = object["fields"];
      if (fields["name"] == "player") fields["start_pos"] = [] {
        Json::Value at;
        at["x"] = 80, at["y"] = 5.3;
        return at;
      }();
      if (fields["name"] != "flyer") kept.append(object);
    }
    layer["objects"] = kept;
  }
  std::ofstream("lift.json") << source;
  const std::string levelc = (kBuild / "tools" / "levelc" / "znlevelc").string();
  ASSERT_EQ(std::system(("'" + levelc + "' compile lift.json lift.lev").c_str()), 0);
  Keys keys;
  keys.Hold(kRight, 150, 190).Press(kEscape, 600);
  const Outcome out = Play(keys,
                           {{100, "vision1_lives_in_view"},
                            {260, "vision1_lift_coming_down"},
                            {340, "vision1_lift_landed_flush"},
                            {440, "vision1_lift_carrying"}},
                           "-level lift.lev 'data/levels/vision1.hud.lev|hud' -gvar n_lives=3");
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  for (const char* name : {"vision1_lives_in_view", "vision1_lift_landed_flush", "vision1_lift_carrying"}) {
    Kept frame(name);
    ASSERT_TRUE(frame.Read()) << name;
    EXPECT_GT(LivesLetters(frame), 100) << name;
  }
}

// The pickups sample beside the HUD, near its end: the exit's gate stands at the end of the
// row, and nothing of the exit's own marker lines shows.
TEST(ArtProgram, ThePickupsSampleEndsAtTheExitsGate) {
  ScratchDir scratch;
  const Outcome out =
      Play(Keys(), {{500, "pickups_exit_gate"}}, "-level data/levels/samples/pickups.lev 'data/levels/vision1.hud.lev|hud'");
  EXPECT_EQ(out.exit_code, 0) << out.errors;
  Kept frame("pickups_exit_gate");
  ASSERT_TRUE(frame.Read());
  const auto stone = [](int r, int g, int b) { return r > 80 && r > b + 8 && g > b && r < 200; };
  EXPECT_GT(frame.Count(600, 225, 730, 340, stone), 2000) << "no gate";
  EXPECT_EQ(frame.Count(0, 0, 800, 450, MarkerGrey), 0);
  EXPECT_GT(LivesLetters(frame), 100);
}

}  // namespace
}  // namespace Zarnith

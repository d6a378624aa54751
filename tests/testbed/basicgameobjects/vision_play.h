#pragma once
// A vision of the platformer beside the HUD, played headless on the family fixture step by step
// as the program plays it, with the key sequence recorded for it
// (tests/testbed/gamelogic/recordings/vision<N>.keys) or other keys.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/system.h"
#include "engine/level/level.h"
#include "testbed/basicgameobjects/checkpoint.h"
#include "testbed/basicgameobjects/player.h"
#include "testbed/welmiogameobjects/factory.h"
#include "testbed/welmiogameobjects/hudobjects.h"
#include "tests/support/family_fixture.h"
#include "tests/support/key_recording.h"

namespace Zarnith {
namespace visiontest {

inline std::string SourceText(const std::string& path) {
  std::ifstream file(std::string(ZN_TEST_SOURCE_DIR) + "/" + path);
  return std::string(std::istreambuf_iterator<char>(file), {});
}

inline std::vector<KeyHold> Recording(int vision, std::string& error) {
  return ReadKeyRecording(std::string(ZN_TEST_SOURCE_DIR) + "/tests/testbed/gamelogic/recordings/vision" +
                              std::to_string(vision) + ".keys",
                          error);
}

inline KeyScript Script(const std::vector<KeyHold>& holds) {
  KeyScript keys;
  for (const KeyHold& h : holds)
    keys.Hold(static_cast<int>(h.from), static_cast<int>(h.to - h.from), static_cast<uint8_t>(h.scancode));
  return keys;
}

// The level sets its state 3.5 s after the exit is taken.
constexpr int kClearSteps = 230;

// The steps that play a recording's holds and the clear after them.
inline int StepsFor(const std::vector<KeyHold>& holds) { return static_cast<int>(LastHeldFrame(holds)) + kClearSteps; }

// A vision beside the HUD, with lives to spare, played step by step, and its recording.
class VisionPlay {
 public:
  explicit VisionPlay(int vision) : recording_(Recording(vision, recording_error_)) {
    fx_.AddFactory(new GOFactoryWelmio);
    game_ = fx_.LoadLevel(SourceText("data/src/levels/platformer/vision" + std::to_string(vision) + ".json"));
    hud_ = fx_.LoadLevel(SourceText("data/src/levels/platformer/hud.json"), "hud");
    player_ = game_ && hud_ ? fx_.Named<GOPlayerCharacter>(game_, "player") : nullptr;
    if (!player_) return;
    game_->GetGlobalState().SetVariable("n_lives", 3);
    checkpoints_ = fx_.Objects<GOCheckPoint>(game_);
  }

  // Empty when the vision and its recording can be played.
  std::string Trouble() const {
    if (!recording_error_.empty()) return recording_error_;
    if (!player_) return "the vision or its HUD does not load";
    return checkpoints_.empty() ? "the vision has no checkpoint" : "";
  }

  // Plays on from the step reached, with the keys of that script, up to `end`. Stops at the first
  // hurt, or, unless it runs on to the end, at the exit: once taken the clear is queued and
  // nothing in the level can take it back. Empty unless the player was hurt or took the exit
  // without every checkpoint awake; then where it stopped.
  std::string PlayTo(const KeyScript& keys, int end, bool to_the_end) {
    for (; step_ < end; ++step_) {
      keys.Apply(step_, fx_.input());
      fx_.Step(1);
      if (watch) watch(step_);
      if (player_->dead_state != 0 || player_->hp < GOPlayerCharacter::kMaxHp)
        return "hurt or dying at step " + std::to_string(step_) + Where();
      // Controls go off for the living player only at the exit.
      if (!exit_taken_ && player_->disable_controls) {
        exit_taken_ = true;
        std::string asleep;
        for (GOCheckPoint* c : checkpoints_)
          if (c->GetState() != GOCheckPoint::kActivated) asleep += " " + c->GetName();
        if (!asleep.empty()) return "at the exit without the checkpoints" + asleep;
        if (!to_the_end) return "";
      }
    }
    return "";
  }

  // PlayTo, and the exit must have been taken: empty when the player got through.
  std::string Through(const KeyScript& keys, int end, bool to_the_end) {
    const std::string stopped = PlayTo(keys, end, to_the_end);
    if (!stopped.empty() || exit_taken_) return stopped;
    return "the exit was not taken; the player ended" + Where();
  }

  // The recording played on: Through its holds.
  std::string PlayRecorded(bool to_the_end) { return Through(Script(recording_), StepsFor(recording_), to_the_end); }

  const std::vector<KeyHold>& Recorded() const { return recording_; }
  bool ExitTaken() const { return exit_taken_; }
  // The next step to be played.
  int NextStep() const { return step_; }
  uint32_t LevelState() const { return game_->GetState(); }

  FamilyFixture& Fixture() { return fx_; }
  Level* Game() { return game_; }
  Level* Hud() { return hud_; }
  GOPlayerCharacter* Player() { return player_; }
  // Called after each step played.
  std::function<void(int)> watch;

 private:
  std::string Where() const {
    return " at x " + std::to_string(player_->cs.phys.pos.x) + ", y " + std::to_string(player_->cs.phys.pos.y);
  }

  std::string recording_error_;
  std::vector<KeyHold> recording_;
  FamilyFixture fx_;
  Level* game_ = nullptr;
  Level* hud_ = nullptr;
  GOPlayerCharacter* player_ = nullptr;
  std::vector<GOCheckPoint*> checkpoints_;
  int step_ = 0;
  bool exit_taken_ = false;
};

// The level scripts run in a Lua state of the case's own, as in the program.
template <class Param>
class WithLua : public testing::TestWithParam<Param> {
 protected:
  WithLua() { System::Init(nullptr); }
  ~WithLua() override { System::ShutDown(); }
};

// The line the HUD shows at its foot, or empty when it shows none.
inline std::string HudHint(FamilyFixture& fx, Level* hud) {
  auto* line = fx.Named<GOHUDText>(hud, "hint");
  return line && line->b_showing_ ? hud->GetVariableS("hint_text") : "";
}

// Runs `run` in a child process, which inherits the play as it stands, and gives what it says; the
// play of this process is left where it was.
inline std::string InAFork(const std::function<std::string()>& run) {
  int out[2];
  if (pipe(out) != 0) return "no pipe";
  const pid_t child = fork();
  if (child < 0) return "no fork";
  if (child == 0) {
    close(out[0]);
    const std::string said = run();
    const bool written = write(out[1], said.data(), said.size()) == static_cast<ssize_t>(said.size());
    _exit(written ? 0 : 1);
  }
  close(out[1]);
  std::string said;
  char buffer[256];
  for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
  close(out[0]);
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return "the replay ended abnormally: " + said;
  return said;
}

// Plays on in a child process with the keys of that script up to `end`, and gives what Through
// says.
inline std::string PlayOnInAFork(VisionPlay& play, const KeyScript& keys, int end) {
  return InAFork([&] { return play.Through(keys, end, false); });
}

}  // namespace visiontest
}  // namespace Zarnith

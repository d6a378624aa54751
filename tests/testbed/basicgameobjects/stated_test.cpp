/*
 * Drives a small object with states through requests, frames, saves and loads, and compares what
 * its handler heard with what its getters report. SetState stores a request and tells the handler
 * at once; UpdateStated commits the request on the next frame and runs the state's clock. The
 * tests therefore look at both the committed and the immediate state, which can differ between
 * those two calls. The later tests send the same state through a binary stream and through JSON
 * fields.
 */
#include "testbed/basicgameobjects/stated.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/io/memorystream.h"

namespace Zarnith {
namespace {

// A door with states: records every handler call as "old>new".
class Door : public GameObject, public Stated {
 public:
  static constexpr int kTypeId = 9120;
  explicit Door(uint32_t initial = 0) : Stated(initial) {}
  int GetId() override { return kTypeId; }
  // The base describes its fields first; a failure there is passed on and the state fields are
  // left out.
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    DescribeStated(this);
    return true;
  }
  std::string calls;

 protected:
  void StateChangeHandler(uint32_t old_state, uint32_t new_state) override {
    // A space goes before each call but the first, so two requests from state 0 give "0>1 0>2".
    calls += (calls.empty() ? "" : " ") + std::to_string(old_state) + ">" + std::to_string(new_state);
  }
};

// One request (set >= 0) or one frame (dt).
struct Op {
  // -1 marks a frame. 0 is a real request, so the test loop has to ask for >= 0.
  int set;
  float dt;
};
Op Set(int s) { return {s, 0}; }
Op Frame(float dt) { return {-1, dt}; }

struct Case {
  const char* what;
  std::vector<Op> ops;
  std::string calls;
  uint32_t state, immediate;
  float time;
};

// A request is compared with the pending one, a frame with the committed one. Set(1), Set(0) makes
// two handler calls, yet the frame finds 0 requested over 0 committed and adds its 0.5 s.
TEST(Stated, RequestsAndFramesAsTheOwnerSeesThem) {
  const Case cases[] = {
      {"a request waits for the frame", {Set(1)}, "0>1", 0, 1, 0},
      {"repeating the request stores it without the handler", {Set(1), Set(1)}, "0>1", 0, 1, 0},
      {"requesting the committed state is no change", {Set(0), Frame(0.5f)}, "", 0, 0, 0.5f},
      {"two requests in a frame both see the committed state", {Set(1), Set(2), Frame(0.5f)}, "0>1 0>2", 2, 2, 0},
      {"taking a request back still calls the handler", {Set(1), Set(0), Frame(0.5f)}, "0>1 0>0", 0, 0, 0.5f},
      {"time accumulates while nothing changes", {Frame(0.25f), Frame(0.25f), Frame(0.25f)}, "", 0, 0, 0.75f},
      {"the frame of a change counts as 0", {Frame(0.25f), Set(3), Frame(0.25f)}, "0>3", 3, 3, 0},
      {"time starts from the next frame", {Set(3), Frame(0.25f), Frame(0.25f), Frame(0.25f)}, "0>3", 3, 3, 0.5f},
      {"the handler's old state is the committed one", {Set(1), Frame(0.1f), Set(2), Set(5)}, "0>1 1>2 1>5", 1, 5, 0},
  };
  for (const Case& c : cases) {
    Door door;
    for (const Op& op : c.ops) {
      if (op.set >= 0)
        door.SetState(static_cast<uint32_t>(op.set));
      else
        door.UpdateStated(op.dt);
    }
    EXPECT_EQ(door.calls, c.calls) << c.what;
    EXPECT_EQ(door.GetState(), c.state) << c.what;
    EXPECT_EQ(door.GetImmediateState(), c.immediate) << c.what;
    EXPECT_FLOAT_EQ(door.GetStateTime(), c.time) << c.what;
  }
}

// The handler hears of a load when the state read differs from the request; the time survives when
// it equals the committed state. With 2 committed and 3 requested, loading 2 gives "2>2" and keeps
// 1.5 s.
TEST(Stated, SavedStateIsTheRequestAndLoadsCommitted) {
  struct LoadCase {
    const char* what;
    uint32_t committed, requested, loaded;
    std::string calls;
    float time;
  };
  const LoadCase cases[] = {
      {"the committed state keeps its time", 2, 2, 2, "", 1.5f},
      {"another state is committed at once with time 0", 2, 2, 4, "2>4", 0},
      {"the committed state over a pending request keeps its time", 2, 3, 2, "2>2", 1.5f},
      {"the pending request itself keeps the handler quiet", 2, 3, 3, "", 0},
  };
  for (const LoadCase& c : cases) {
    Door door(c.committed);
    door.UpdateStated(1.5f);
    if (c.requested != c.committed) door.SetState(c.requested);
    // Drops the call made by the pending request, so that the log holds just what the load causes.
    door.calls.clear();

    MemoryStream saved;
    door.SaveStated(&saved);
    EXPECT_EQ(saved.ReadU32(), c.requested) << c.what << ": a request of this frame is not lost";

    MemoryStream record;
    record.WriteU32(c.loaded);
    door.LoadStated(&record);
    EXPECT_EQ(door.calls, c.calls) << c.what;
    EXPECT_EQ(door.GetState(), c.loaded) << c.what;
    EXPECT_EQ(door.GetImmediateState(), c.loaded) << c.what;
    EXPECT_FLOAT_EQ(door.GetStateTime(), c.time) << c.what;
  }
}

TEST(Stated, ReflectsItsStateAsDynamicFieldsDefaultingToTheInitialState) {
  Door door(7);
  ASSERT_TRUE(door.Load("{}", false));
  door.SetState(9);
  // A frame of 0 s commits 9; the half second after it is the first to count.
  door.UpdateStated(0);
  door.UpdateStated(0.5f);
  Json::Value state = door.SaveJV(true, false);
  EXPECT_EQ(state["state_"], 9u);
  EXPECT_EQ(state["new_state_"], 9u);
  EXPECT_FLOAT_EQ(state["state_time_"].asFloat(), 0.5f);
  EXPECT_FALSE(door.SaveJV(false, false).isMember("state_")) << "run-time state only";
  // The second argument leaves out fields at their default; 9 differs from the initial 7, so the
  // field stays.
  EXPECT_TRUE(door.SaveJV(true, true).isMember("state_"));

  Door copy(7);
  ASSERT_TRUE(copy.LoadJV(state, true));
  EXPECT_EQ(copy.GetState(), 9u);
  EXPECT_FLOAT_EQ(copy.GetStateTime(), 0.5f);

  // A static reload resets the run-time state to the initial one.
  ASSERT_TRUE(copy.LoadJV(Json::Value(Json::objectValue), false));
  EXPECT_EQ(copy.GetState(), 7u);
  EXPECT_EQ(copy.GetImmediateState(), 7u);
  EXPECT_FLOAT_EQ(copy.GetStateTime(), 0);
  EXPECT_TRUE(copy.SaveJV(true, true).empty()) << "the initial state is the default";
}

}  // namespace
}  // namespace Zarnith

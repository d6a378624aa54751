#pragma once
#include <cstdint>
#include <string>

#include "engine/object/vars.h"
#include "testbed/gopolylines/polylinebase.h"
#include "testbed/type_ids.h"

namespace Zarnith {

// An invisible polyline that moves a point along its nodes and publishes it, for an instance
// name N, as the level variables N_x, N_y (position), N_vx, N_vy (velocity) and N_v (int, 1
// while shown). Platforms bind to it through their "pos_var", characters ride it, and the
// level function N answers where the path will be a given time from now.
//
// An open path runs forth and back, easing in and out, resting "stop_time_" at each end; a
// closed one loops at constant speed. With "requires_activation_" an open path waits for
// notification 21003 and runs one cycle per activation.
class GOPolyPath : public GOPolylineBase, public TFunction {
 public:
  static constexpr int kTypeId = TypeId::kPolyPath;

  GOPolyPath();
  ~GOPolyPath() override;

  void Render(Renderer* r) override;
  void Update(float dt) override;
  int GetId() override { return kTypeId; }
  bool Describe() override;
  bool InitStatic() override;
  bool InitDynamic() override;
  void CleanUp() override;
  // Objects made by scripts get their name only when they enter the level.
  void InitGO() override;
  void ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) override;
  void SaveState(WriteStream* s, uint32_t flags) override;
  void LoadState(ReadStream* s, uint32_t flags) override;
  void Adjust() override;

  // Displacement from the path's start that the path will have t seconds from now.
  znVector2 Compute(float t) override;

  // The point s along the path (node coordinates); beyond the end the last piece extends.
  znVector2 GetPathPos(float s) const;
  // The path point at cycle time t.
  znVector2 GetPos(float t) const;
  // Seconds of one whole cycle.
  float CycleTime() const;

  // Fields.
  float move_time_{};
  float stop_time_ = 0;
  float acc_{};
  float offset_ = 0;
  bool requires_activation_ = false;
  std::string visibility_var_;
  std::string process_var_;
  znVector2 pos_offset_;
  bool absolute = false;
  // Run-time state.
  float cur_time_ = 0;
  bool was_activated_ = false;
  bool active_ = false;
  // Position published by the last update.
  znVector2 old_pos_;

  float length_ = 0;

 protected:
  bool CheckFields() override;

 private:
  // What Update publishes at cycle time t.
  znVector2 PublishedPos(float t) const;
  // Whether the run's profile stays finite for this length and timing.
  bool TimingUsable() const;
  // Registers the level function; a name someone else holds is reported once per load.
  void RegisterName();
  void ReportNameClash(const std::string& taken);
  int32_t LevelInt(const std::string& var) const;

  bool name_clash_reported_ = false;
  // The published variables, named again only when the name changes: they are written every
  // step.
  std::string published_for_;
  VarSlot published_[5];
};

}  // namespace Zarnith

/*
 * Moves a point along the polyline's rounded chain and publishes its position, velocity and
 * visibility as level variables. Adjust measures the chain, raises the acceleration to suit and
 * sets the clock. Update then advances cur_time_, which GetPos turns into a distance and
 * GetPathPos into a point. A closed path loops at an even speed; an open one runs out and back
 * with a stop at either end. Velocity is the change since old_pos_, so code that resets the clock
 * must reset old_pos_ too, or the next step publishes a jump.
 */
#include "testbed/gopolylines/polypath.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <utility>

#include "engine/core/check.h"
#include "engine/core/message.h"
#include "engine/data/dictionary.h"
#include "engine/object/levelinterface.h"
#include "engine/object/notifications.h"
#include "engine/render/draw.h"
#include "engine/render/renderer.h"
#include "engine/util/finite.h"
#include "engine/util/mathutil.h"
#include "engine/util/streamutil.h"

namespace Zarnith {

namespace {

// The message in CheckFields spells this number out, so change both together.
constexpr float kMinMoveTime = 0.01f;
constexpr float kArrowSize = 0.5f;
constexpr uint32_t kArcPieces = 32;

// Adjust sums length_ by the same formulas. If the two disagreed, GetPathPos would stop short of
// the end or run past it. A quarter turn of radius 2 measures about 3.14.
float PieceLength(const GOPolylineBase::Component* c) {
  if (c->type == GOPolylineBase::kComponentArc) {
    const auto* a = static_cast<const GOPolylineBase::Arc*>(c);
    return (a->a1 - a->a0) * a->radius;
  }
  const auto* s = static_cast<const GOPolylineBase::Segment*>(c);
  return (s->b - s->a).Length();
}

znVector3 At0(const znVector2& p) { return {p.x, p.y, 0}; }

}  // namespace

GOPolyPath::GOPolyPath() : TFunction(this, &name) {}

GOPolyPath::~GOPolyPath() { UnregisterFunc(); }

bool GOPolyPath::Describe() {
  if (!GOPolylineBase::Describe()) return false;
  SetName("GOPolyPath");
  AddField("move_time_", &GOPolyPath::move_time_, false, 2.0f);
  AddField("stop_time_", &GOPolyPath::stop_time_, false, 0.0f);
  // This is a lower bound: Adjust raises it when the path is too long for move_time_. With both
  // defaults, 20 * 2 * 2 / 4 covers a path of up to 20 units.
  AddField("acc_", &GOPolyPath::acc_, false, 20.0f);
  AddField("offset_", &GOPolyPath::offset_, false, 0.0f);
  AddField("requires_activation_", &GOPolyPath::requires_activation_, false, false);
  AddFieldF("visibility_var_", &GOPolyPath::visibility_var_, 2, false);
  AddFieldF("process_var_", &GOPolyPath::process_var_, 2, false);
  AddField("pos_offset_", &GOPolyPath::pos_offset_, false, znVector2(0, 0));
  AddField("absolute", &GOPolyPath::absolute, false, false);
  // From here on the fields are run-time state, which Adjust sets afresh and Update advances.
  AddField("cur_time_", &GOPolyPath::cur_time_, true, 0.0f);
  AddField("was_activated_", &GOPolyPath::was_activated_, true, false);
  AddField("active_", &GOPolyPath::active_, true, false);
  AddField("old_pos_", &GOPolyPath::old_pos_, true, znVector2(0, 0));
  return true;
}

bool GOPolyPath::CheckFields() {
  // Written as a negated comparison so that NaN is refused as well.
  if (!(move_time_ >= kMinMoveTime)) {
    EngineMessage("Path mover: \"move_time_\" must be at least 0.01 s, not %g\n", move_time_);
    return false;
  }
  if (!AllFinite("Path mover", {{"move_time_", move_time_}, {"stop_time_", stop_time_}, {"acc_", acc_},
                               {"offset_", offset_},       {"pos_offset_", pos_offset_.x}, {"pos_offset_", pos_offset_.y}}))
    return false;
  // A negative stop could empty the cycle of an open path: 2 s of travel with a stop of -2 gives a
  // period of 0, and fmod by 0 is NaN.
  stop_time_ = std::max(stop_time_, 0.0f);
  return true;
}

bool GOPolyPath::InitStatic() {
  // A level takes a name that another object holds away without a word; a path left without
  // its name would silently publish nothing.
  const std::string requested = name;
  if (!GOPolylineBase::InitStatic()) return false;
  if (!requested.empty() && name != requested) ReportNameClash(requested);
  if (TimingUsable()) return true;
  EngineMessage("Path mover: a path of length %g cannot run in \"move_time_\" %g s\n", length_,
                move_time_);
  return false;
}

bool GOPolyPath::InitDynamic() {
  if (!GOPolylineBase::InitDynamic()) return false;
  // Run-time state given as JSON (an editing reload) must not put NaN into the published values.
  const float period = CycleTime();
  cur_time_ = std::isfinite(cur_time_) && std::isfinite(period) ? std::fmod(cur_time_, period) : 0.0f;
  if (cur_time_ < 0) cur_time_ += period;
  if (!std::isfinite(old_pos_.x) || !std::isfinite(old_pos_.y)) old_pos_ = PublishedPos(cur_time_);
  return true;
}

void GOPolyPath::CleanUp() {
  UnregisterFunc();
  name_clash_reported_ = false;
  GOPolylineBase::CleanUp();
}

void GOPolyPath::InitGO() {
  GOPolylineBase::InitGO();
  // The first velocity starts from where the carrier has the path now: one made outside a level
  // missed the load-time update, and one loaded before its carrier read no offset then.
  GOPolylineBase::Update(0);
  old_pos_ = PublishedPos(cur_time_);
  RegisterName();
}

void GOPolyPath::RegisterName() {
  if (!level || name.empty()) return;
  RegisterFunc();
  if (!IsRegistered()) ReportNameClash(name);
}

// InitStatic and RegisterName can both find the same clash; the flag keeps it to one message until
// CleanUp.
void GOPolyPath::ReportNameClash(const std::string& taken) {
  if (name_clash_reported_) return;
  name_clash_reported_ = true;
  EngineMessage("Path mover: another object already has the name %s\n", taken.c_str());
}

// A closed path ignores stop_time_. An open one with 2 s of travel and a 1 s stop takes 2 * (2 +
// 1) = 6 s.
float GOPolyPath::CycleTime() const {
  return IsClosed() ? move_time_ : 2 * (move_time_ + stop_time_);
}

// Speeding up for half of m and braking for the other half covers acc_ * m * m / 4, so the length
// may not exceed that. Comparisons with NaN are false, so NaN fails here too.
bool GOPolyPath::TimingUsable() const {
  const float m = move_time_;
  return std::isfinite(length_) && std::isfinite(CycleTime()) && acc_ > 0 &&
         std::isfinite(acc_ * m * m) && std::isfinite(0.5f * m * acc_) &&
         4 * length_ / (acc_ * m * m) <= 1;
}

void GOPolyPath::Adjust() {
  GOPolylineBase::Adjust();
  length_ = 0;
  for (const Segment& s : segments) length_ += (s.b - s.a).Length();
  for (const Arc& a : arcs) length_ += (a.a1 - a.a0) * a.radius;
  const float m = move_time_;
  // A length of 10 in 2 s needs an acceleration of 10. The small addition keeps acc_ positive on a
  // path of no length, but it vanishes in float rounding near 10000, hence the loop below.
  acc_ = std::max(acc_, 4 * length_ / (m * m) + 0.0001f);
  // Rounding can leave the run a hair short of the length; a few ulps more cover it.
  for (int i = 0; i < 8 && 4 * length_ / (acc_ * m * m) > 1; ++i)
    acc_ = std::nextafter(acc_, std::numeric_limits<float>::infinity());
  const float period = CycleTime();
  // fmod keeps the sign of offset_, so -0.5 in a period of 4 becomes 3.5 after the next line.
  cur_time_ = std::isfinite(period) ? std::fmod(offset_, period) : 0.0f;
  if (cur_time_ < 0) cur_time_ += period;
  was_activated_ = false;
  active_ = IsClosed() || !requires_activation_;
  // In the published frame, so that the first velocity is not a jump from the plain path point.
  old_pos_ = PublishedPos(cur_time_);
  RegisterName();
}

// Takes s as distance along the chain: with pieces of 3 and 4, s = 5 lies 2 into the second. On a
// closed path distance 0 is at the corner of node 1, where the base class starts the chain.
// Dividing by the radius works because arcs of almost no radius are left out of components.
znVector2 GOPolyPath::GetPathPos(float s) const {
  if (components.empty()) return {};
  size_t i = 0;
  while (i + 1 < components.size() && s > PieceLength(components[i])) s -= PieceLength(components[i++]);
  const Component* c = components[i];
  if (c->type == kComponentArc) {
    const auto* a = static_cast<const Arc*>(c);
    const float angle = a->side ? a->a1 - s / a->radius : a->a0 + s / a->radius;
    return a->centre + znVector2(std::cos(angle), std::sin(angle)) * a->radius;
  }
  const auto* seg = static_cast<const Segment*>(c);
  return seg->a + (seg->b - seg->a).Normalized() * s;
}

// For an open path with m = 2 and stop = 1: out until 2, waiting at the far end until 3, back
// until 5, then at the start until the cycle ends at 6.
znVector2 GOPolyPath::GetPos(float t) const {
  const float m = move_time_, stop = stop_time_, len = length_;
  if (IsClosed()) return GetPathPos(t * len / m);
  // A timing that failed the load never reaches the run's profile.
  if (!TimingUsable()) return GetPathPos(0);
  if (t <= m) return GetPathPos(CalcPosALT(acc_, len, m, t));
  if (t - m <= stop) return GetPathPos(len);
  if (t - m - stop <= m) return GetPathPos(len - CalcPosALT(acc_, len, m, t - m - stop));
  return GetPathPos(0);
}

// Unless absolute is set, the result is a displacement from the path's start: a start at x = 10
// and a point now at x = 12 give 2, plus both offsets.
znVector2 GOPolyPath::PublishedPos(float t) const {
  znVector2 pos = GetPos(t) + offset + pos_offset_;
  if (!absolute) pos -= GetPos(0);
  return pos;
}

// Here t counts from the current clock, which stays untouched. The result leaves out offset and
// pos_offset_ and is relative to the start even when absolute is set.
znVector2 GOPolyPath::Compute(float t) {
  const float period = CycleTime();
  float u = std::fmod(t + cur_time_, period);
  if (u < 0) u += period;
  if (!(u >= 0)) u = 0;
  return GetPos(u) - GetPos(0);
}

int32_t GOPolyPath::LevelInt(const std::string& var) const {
  return level ? level->GetLocalVars()->GetVariableI(var.c_str()) : 0;
}

void GOPolyPath::Update(float dt) {
  GOPolylineBase::Update(dt);
  bool running;
  if (!process_var_.empty() && LevelInt(process_var_) != 1) {
    running = false;
  } else {
    if (was_activated_) active_ = true;
    running = active_;
  }
  if (running && dt > 0) {
    cur_time_ += dt;
    const float period = CycleTime();
    if (cur_time_ >= period) {
      // The overshoot is kept: 3.99 + 0.02 in a period of 4 leaves 0.01. An open path that
      // requires activation then rests there until the next one.
      cur_time_ = std::fmod(cur_time_, period);
      if (!IsClosed() && requires_activation_) active_ = false;
    }
  }
  // Cleared even while process_var_ holds the path, so an activation that arrives during the hold
  // is dropped.
  was_activated_ = false;

  const znVector2 pos = PublishedPos(cur_time_);
  int32_t vis = enabled ? 1 : 0;
  if (!visibility_var_.empty() && LevelInt(visibility_var_) != 1) vis = 0;
  if (level && !name.empty()) {
    // No time, no velocity: the load-time update runs at dt 0.
    const znVector2 vel = dt > 0 ? (pos - old_pos_) * (1 / dt) : znVector2();
    if (published_for_ != name || published_[0].Name().empty()) {
      published_for_ = name;
      // The order must match the indices used below. A polyline whose pos_var equals this name
      // reads these same variables and so rides along.
      const char* suffixes[5] = {"_x", "_y", "_vx", "_vy", "_v"};
      for (int i = 0; i < 5; ++i) published_[i] = VarSlot(name + suffixes[i]);
    }
    IDictionary* vars = level->GetLocalVars();
    vars->SetVariable(published_[0], pos.x);
    vars->SetVariable(published_[1], pos.y);
    vars->SetVariable(published_[2], vel.x);
    vars->SetVariable(published_[3], vel.y);
    vars->SetVariable(published_[4], vis);
  }
  old_pos_ = pos;
}

void GOPolyPath::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (code == kNotifyActivate)
    was_activated_ = true;
  else
    GOPolylineBase::ProcessNotification(sender, code, param);
}

void GOPolyPath::SaveState(WriteStream* s, uint32_t flags) {
  ZN_CHECK(flags == 0);
  // LoadState returns on the same test before reading anything. The two tests and the order of the
  // values must stay in step, or the reader loses its place in the stream.
  if (!IsClosed() && requires_activation_) return;
  WriteBool(s, active_);
  s->WriteF32(cur_time_);
  WriteVect2(s, old_pos_);
}

void GOPolyPath::LoadState(ReadStream* s, uint32_t flags) {
  ZN_CHECK(flags == 0);
  was_activated_ = false;
  if (!IsClosed() && requires_activation_) {
    // A one-shot path is back at its start, waiting.
    active_ = false;
    cur_time_ = 0;
    old_pos_ = PublishedPos(0);
    return;
  }
  active_ = ReadBool(s);
  cur_time_ = s->ReadF32();
  old_pos_ = ReadVect2(s);
}

void GOPolyPath::Render(Renderer* r) {
  if (!(r->GetU32(kRKeyFlags) & kRenderFlagDebug)) return;
  for (const Segment& s : segments) {
    RenderLine(r, s.a + offset, s.b + offset, col, col, 0, 0);
    RenderArrow(r, At0(s.b + offset), s.b - s.a, kArrowSize, col, false);
  }
  for (const Arc& a : arcs) {
    if (!(a.radius > 1e-6f)) continue;
    RenderArc(r, a.centre + offset, a.radius, a.a0, a.a1, col, kArcPieces, 0);
    // The arrow at the end of travel, along it.
    const float end = a.side ? a.a0 : a.a1;
    const znVector2 tip = a.centre + offset + znVector2(std::cos(end), std::sin(end)) * a.radius;
    // The tangent at the end angle, reversed for right turns: at angle 0 a left turn points to +y
    // and a right turn to -y.
    const znVector2 dir = a.side ? znVector2(std::sin(end), -std::cos(end))
                                 : znVector2(-std::sin(end), std::cos(end));
    RenderArrow(r, At0(tip), dir, kArrowSize, col, false);
  }
}

}  // namespace Zarnith

/*
 * Moves the level's camera after a target whose position and wanted view height come from level
 * variables. The controller's Update first picks a vertical band from the limit rectangles
 * containing the target, then finds a damped centre that holds the target in that band. It clamps
 * this centre to the limits of the same rectangles and writes the camera back. Band, limits and
 * damping carry over between updates, so changes take effect gradually; first_update skips the
 * smoothing and places the view at once.
 */
#include "testbed/basicgameobjects/camera.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>

#include "engine/level/level.h"
#include "engine/object/collection.h"
#include "engine/render/draw.h"
#include "engine/util/finite.h"
#include "engine/util/mathutil.h"
#include "engine/util/random.h"
#include "testbed/basicgameobjects/var_names.h"

namespace Zarnith {

// ---- limits --------------------------------------------------------------------------------

bool GOCameraLimits::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOCameraLimits");
  AddField("xmin", &GOCameraLimits::xmin, false, 0.0f, kFieldExtentX);
  AddField("xmax", &GOCameraLimits::xmax, false, 0.0f, kFieldExtentX);
  AddField("ymin", &GOCameraLimits::ymin, false, 0.0f, kFieldExtentY);
  AddField("ymax", &GOCameraLimits::ymax, false, 0.0f, kFieldExtentY);
  AddField("xmin_offset", &GOCameraLimits::xmin_offset, false, 0.0f);
  AddField("xmax_offset", &GOCameraLimits::xmax_offset, false, 0.0f);
  AddField("ymin_offset", &GOCameraLimits::ymin_offset, false, 0.0f);
  AddField("ymax_offset", &GOCameraLimits::ymax_offset, false, 0.0f);
  AddField("up", &GOCameraLimits::up, false, false);
  AddField("down", &GOCameraLimits::down, false, false);
  AddField("left", &GOCameraLimits::left, false, false);
  AddField("right", &GOCameraLimits::right, false, false);
  AddField("type", &GOCameraLimits::type, false, 0u);
  return true;
}

// The offsets stay with the named fields.
bool GOCameraLimits::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  if (!AllFinite("GOCameraLimits", {{"xmin", xmin}, {"xmax", xmax}, {"ymin", ymin}, {"ymax", ymax},
                                    {"xmin_offset", xmin_offset}, {"xmax_offset", xmax_offset},
                                    {"ymin_offset", ymin_offset}, {"ymax_offset", ymax_offset}}))
    return false;
  // Edges given in the wrong order are put right here, since GetRect builds its box from them as
  // minimum and maximum.
  if (xmin > xmax) std::swap(xmin, xmax);
  if (ymin > ymax) std::swap(ymin, ymax);
  return true;
}

AABB2 GOCameraLimits::GetRect() const { return AABB2({xmin, ymin}, {xmax, ymax}); }

AABB2 GOCameraLimits::GetAbsoluteLimits() const {
  return AABB2({xmin + xmin_offset, ymin + ymin_offset}, {xmax + xmax_offset, ymax + ymax_offset});
}

// Only the sides set here hold the camera back; Update ignores the limit of a side whose bit is
// missing.
uint32_t GOCameraLimits::GetMask() const {
  return (left ? kLeft : 0) | (right ? kRight : 0) | (down ? kDown : 0) | (up ? kUp : 0);
}

// The offsets can put a limit outside the rectangle or inside it, so the box covers both.
AABB2 GOCameraLimits::GetAABB() { return AABB2::Union(GetRect(), GetAbsoluteLimits()); }

// The limits move with the rectangle.
void GOCameraLimits::Translate(const znVector2& offset) {
  xmin += offset.x;
  xmax += offset.x;
  ymin += offset.y;
  ymax += offset.y;
}

std::vector<ObjNode> GOCameraLimits::GetObjNodes() {
  return {{xmin, ymin, 0}, {xmax, ymin, 0}, {xmin, ymax, 0}, {xmax, ymax, 0}};
}

uint32_t GOCameraLimits::SetObjNodes(const std::vector<ObjNode>& nodes, std::vector<bool>& selection,
                                     NodeOperation op) {
  switch (op) {
    case kNodeMove: {
      // Only the four corners make a rectangle; dragging one past another swaps the edges.
      if (nodes.size() != 4) return kNodesUnchanged;
      auto [x_lo, x_hi] = std::minmax({nodes[0].x, nodes[1].x, nodes[2].x, nodes[3].x});
      auto [y_lo, y_hi] = std::minmax({nodes[0].y, nodes[1].y, nodes[2].y, nodes[3].y});
      xmin = x_lo;
      xmax = x_hi;
      ymin = y_lo;
      ymax = y_hi;
      return kNodesMoved;
    }
    case kNodeDelete:
      // all_of is true for an empty list, so the empty test keeps a delete with nothing selected
      // from removing the object.
      return !selection.empty() && std::all_of(selection.begin(), selection.end(), [](bool s) { return s; })
                 ? kNodesDeleteObject
                 : kNodesUnchanged;
    default:
      return kNodesUnchanged;
  }
}

namespace {

// A red line with a chevron at its middle pointing to its right, into the limits.
void RenderLimitMark(Renderer* r, const znVector2& a, const znVector2& b) {
  // The caller's order of a and b decides where the chevron points. For a line going up, d is (0,
  // 0.5) and n is (0.5, 0), so the tip points towards +x. A line of no length gets d = 0 and so no
  // visible chevron.
  RenderLine(r, a, b, ColorRed, ColorRed, 0.01f, 0.01f);
  const znVector2 ab = b - a;
  const znVector2 d = ab.LengthSq() > 0 ? ab.Normalized() * 0.5f : znVector2(0, 0);
  const znVector2 m = (a + b) * 0.5f;
  const znVector2 n(d.y, -d.x);
  RenderLine(r, m - d, m + n, ColorRed, ColorRed, 0.01f, 0.01f);
  RenderLine(r, m + n, m + d, ColorRed, ColorRed, 0.01f, 0.01f);
}

}  // namespace

void GOCameraLimits::Render(Renderer* r) {
  if (!(r->GetU32(kRKeyFlags) & kRenderFlagDebug)) return;
  const AABB2 R = GetRect();
  const AABB2 L = GetAbsoluteLimits();
  RenderRect(r, R, 0, ColorPink);
  // The ends run clockwise around the limits (left side upwards, top rightwards, and so on), which
  // keeps the inside on the right of each line.
  if (left) RenderLimitMark(r, {L.min.x, R.min.y}, {L.min.x, R.max.y});
  if (up) RenderLimitMark(r, {R.min.x, L.max.y}, {R.max.x, L.max.y});
  if (right) RenderLimitMark(r, {L.max.x, R.max.y}, {L.max.x, R.min.y});
  if (down) RenderLimitMark(r, {R.max.x, L.min.y}, {R.min.x, L.min.y});
}

// ---- controller ----------------------------------------------------------------------------

namespace {

// The band (lower and upper edge, fractions of the view height) of a camera type.
std::pair<float, float> Band(uint32_t camtype) {
  // Type 2 has a band of no height, which holds the target at mid-view. Types 0 and above 2 share
  // the default band.
  switch (camtype) {
    case 1:
      return {0.6f, 0.9f};
    case 2:
      return {0.5f, 0.5f};
    default:
      return {0.37f, 0.63f};
  }
}

}  // namespace

bool GOCameraController::Describe() {
  if (!GONonVisual::Describe()) return false;
  SetName("GOCameraController");
  AddField("alpha", &GOCameraController::alpha, false, 0.37f);
  AddField("beta", &GOCameraController::beta, false, 0.63f);
  AddField("dampX", &GOCameraController::dampX, false, 0.7f);
  AddField("dampY", &GOCameraController::dampY, false, 0.35f);
  AddField("dampXd", &GOCameraController::dampXd, true, 0.0f);
  AddField("dampYd", &GOCameraController::dampYd, true, 0.0f);
  AddField("shake_y", &GOCameraController::shake_y, false, 1.0f);
  AddField("velY", &GOCameraController::velY, false, 0.4f);
  AddField("pixel_align", &GOCameraController::pixel_align, false, false);
  AddField("default_camtype", &GOCameraController::default_camtype, false, 0u);
  AddField("was_on_ground", &GOCameraController::was_on_ground, true, false);
  AddField("first_update", &GOCameraController::first_update, true, true);
  AddField("x0", &GOCameraController::x0, true, 0.0f);
  AddField("x1", &GOCameraController::x1, true, 0.0f);
  AddField("y0", &GOCameraController::y0, true, 0.0f);
  AddField("y1", &GOCameraController::y1, true, 0.0f);
  AddField("vy", &GOCameraController::vy, true, 0.0f);
  AddField("oldq", &GOCameraController::oldq, true, 0.0f);
  AddField("shaky", &GOCameraController::shaky, true, false);
  return true;
}

bool GOCameraController::InitStatic() {
  if (!GONonVisual::InitStatic()) return false;
  if (!AllFinite("GOCameraController", {{"alpha", alpha}, {"beta", beta}, {"dampX", dampX}, {"dampY", dampY},
                                        {"shake_y", shake_y}, {"velY", velY}}))
    return false;
  // Update uses these working copies, so notification 2 can change the damping and 3 can restore
  // the configured values.
  dampXd = dampX;
  dampYd = dampY;
  return true;
}

void GOCameraController::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  switch (code) {
    case 1:
      // The next update places the camera without damping and takes the limits at full strength.
      first_update = true;
      break;
    case 2:
      // A larger factor means a faster camera: 0.9 of the remaining distance is covered per
      // update, against the default 0.7 and 0.35.
      dampXd = dampYd = 0.9f;
      break;
    case 3:
      dampXd = dampX;
      dampYd = dampY;
      break;
    case 4:
      shaky = true;
      break;
    case 5:
      shaky = false;
      break;
    default:
      GameObject::ProcessNotification(sender, code, param);
  }
}

void GOCameraController::SaveState(WriteStream*, uint32_t flags) { ZN_CHECK(flags == 0); }

void GOCameraController::LoadState(ReadStream*, uint32_t flags) {
  // No camera state is saved, so loading starts afresh: the next completed update places the view
  // directly at the target.
  ZN_CHECK(flags == 0);
  was_on_ground = false;
  first_update = true;
}

void GOCameraController::Update(float dt) {
  if (!level) return;
  Level* lev = static_cast<Level*>(level);
  // Returning before anything is changed keeps the smoothing state, including a pending
  // first_update, for when the camera resumes.
  if (lev->GetVariableI(VarName::kCamSuspend) != 0) return;
  const float midair = lev->GetVariableF(VarName::kCamMidair);
  CameraInfo cam = lev->GetCameraInfo();
  float cx = cam.x, cy = cam.y;
  const znVector2 target(lev->GetVariableF(VarName::kCamTargetX), lev->GetVariableF(VarName::kCamTargetY));
  // A wanted height that is no height keeps the current one; without a usable height (or
  // target) this step would only make the camera NaN.
  float S = lev->GetVariableF(VarName::kCamTargetScale);
  if (!(std::isfinite(S) && S > 0)) S = cam.size;
  if (!(std::isfinite(S) && S > 0) || !std::isfinite(target.x) || !std::isfinite(target.y)) return;
  const float tx = target.x, ty = target.y;

  if (first_update) {
    cx = tx;
    cy = ty;
  }
  // The target's height in the current view: 0 bottom edge, 1 top edge.
  float q = (ty + S / 2 - cy) / S;

  GameObjectCollection* layer_objects = lev->GetLayerObjects(static_cast<uint32_t>(layer));
  uint32_t camtype = default_camtype;
  layer_objects->EnumerateById(GOCameraLimits::kTypeId, [&](GameObject* go) {
    const GOCameraLimits* limits = static_cast<GOCameraLimits*>(go);
    // When several rectangles with a type contain the target, the last one enumerated wins; type 0
    // leaves the choice alone.
    if (limits->GetCamType() != 0 && limits->GetRect().Contains(target)) camtype = limits->GetCamType();
  });
  const std::pair<float, float> band = Band(camtype);
  if (first_update) {
    alpha = band.first;
    beta = band.second;
    // The first view has the target on the band's lower edge, as there is no earlier view to
    // continue from.
    q = band.first;
  } else {
    // The band edges move in steps of dt * velY, so entering a rectangle of another type does not
    // make the view jump.
    alpha = ApproachTo(alpha, band.first, dt * velY);
    beta = ApproachTo(beta, band.second, dt * velY);
  }

  // Where in the view the target is held. On the ground the view re-centres, the target
  // sinking towards the band's lower edge with growing speed.
  float p;
  if (midair > 0) {
    // Inside the band p equals q, and the height computed below is then the current cy, so a jump
    // within the band does not move the view. Outside it, p is the nearer edge and the view
    // follows.
    p = q < alpha ? alpha : std::min(beta, q);
    vy = 0;
    was_on_ground = false;
  } else {
    // On the ground the position continues from the last p, not from the measured q, which damping
    // and limits can hold away from it. The speed vy starts at 0 on landing and grows by 0.7 per
    // second up to velY, until p reaches alpha.
    if (was_on_ground) q = oldq;
    vy = std::min(vy + 0.7f * dt, velY);
    was_on_ground = true;
    p = std::max(alpha, q - vy * dt);
    oldq = p;
  }

  float nx = tx;
  // This is the formula for q solved for the centre. With p = 0.37, S = 10 and ty = 0, ny is 1.3,
  // and (0 + 5 - 1.3) / 10 gives 0.37 again.
  float ny = ty - p * S + S / 2;
  if (!first_update) {
    // The damping is the share of the distance covered in one update: from cx = 0 towards 10 with
    // 0.7, the centre goes to 7.
    nx = cx + (nx - cx) * dampXd;
    ny = cy + (ny - cy) * dampYd;
  }

  // The huge values stand for no limit on that side.
  float xmin = -1e38f, ymin = -1e38f, xmax = 1e38f, ymax = 1e38f;
  // Limits bound the edges of the view, so the centre has to stay half a view inside them. With S
  // = 9 and an aspect of 16:9, w is 8, and a left limit at 0 keeps the centre at x = 8 or more.
  const float w = cam.aspect * S / 2, h = S / 2;
  layer_objects->EnumerateById(GOCameraLimits::kTypeId, [&](GameObject* go) {
    const GOCameraLimits* limits = static_cast<GOCameraLimits*>(go);
    if (!limits->GetRect().Contains(target)) return;
    const AABB2 L = limits->GetLimitsRect();
    const uint32_t k = limits->GetMask();
    if (k & GOCameraLimits::kLeft) xmin = std::max(xmin, L.min.x + w);
    if (k & GOCameraLimits::kRight) xmax = std::min(xmax, L.max.x - w);
    if (k & GOCameraLimits::kDown) ymin = std::max(ymin, L.min.y + h);
    if (k & GOCameraLimits::kUp) ymax = std::min(ymax, L.max.y - h);
  });
  // Where the limits leave less room than the view needs, the left and lower ones win. This also
  // keeps each minimum at or below its maximum for the code that follows.
  xmax = std::max(xmax, xmin);
  ymax = std::max(ymax, ymin);

  if (first_update) {
    x0 = xmin;
    x1 = xmax;
    y0 = ymin;
    y1 = ymax;
  } else {
    // A smoothed limit that does not hold the centre back jumps to its limit, but no further
    // than the centre: a limit that newly applies pushes the view gradually.
    if (x0 < nx) x0 = std::min(nx, xmin);
    if (nx < x1) x1 = std::max(nx, xmax);
    if (y0 < ny) y0 = std::min(ny, ymin);
    if (ny < y1) y1 = std::max(ny, ymax);
    // Limits move by half a view height per second. If x0 is -1e38, nx 20 and xmin 25, x0 first
    // jumps to 20; with S = 10 and dt = 0.1 it then moves on by 0.5 towards 25, pushing the view
    // along.
    const float rate = S / 2 * dt;
    x0 = ApproachTo(x0, xmin, rate);
    x1 = ApproachTo(x1, xmax, rate);
    y0 = ApproachTo(y0, ymin, rate);
    y1 = ApproachTo(y1, ymax, rate);
  }
  // Cleared only here, so an update that returned early for want of a usable target or height
  // leaves the direct placement pending.
  first_update = false;

  const float fx = std::min(std::max(nx, x0), x1);
  float fy = std::min(std::max(ny, y0), y1);
  // The shake is added after the clamp, so the limits do not restrain it.
  if (shaky) fy += Rnd(shake_y);

  cam.x = fx;
  cam.y = fy;
  cam.size = S;
  cam.pixel_snap = pixel_align;
  const znVector2 up = LVarV(VarName::kCamUp);
  // A zero vector has no direction, so the camera then keeps the up direction it had.
  if (up.LengthSq() > 0) {
    const znVector2 u = up.Normalized();
    cam.up_x = u.x;
    cam.up_y = u.y;
  }
  lev->SetCameraInfo(cam);
  // The final centre, shake included, is also published as a global variable.
  GVarV(VarName::kCam) = znVector2(fx, fy);
}

}  // namespace Zarnith

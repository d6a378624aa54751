/*
 * Moves and draws HUD items from fields that notifications set and Update carries on. For an
 * element, a notification sets the target state and the timer; Update moves the state between 0
 * (hidden) and 1 (shown) and derives position, size, colour and visibility; the Render of the
 * image or text then draws from those, after the base one has drawn the debug paths. The shade
 * works the same way with an opacity as its state. The image effect instead runs a clock from a
 * touch until its duration is over and reads its curves at that time.
 */
#include "testbed/welmiogameobjects/hudobjects.h"

#include <algorithm>

#include "engine/object/notifications.h"
#include "engine/render/draw.h"
#include "engine/resource/resource.h"
#include "engine/util/mathutil.h"

namespace Zarnith {

namespace {

// Counting a timer of this size down by dt leaves it unchanged in float, so it stays above 0.
constexpr float kNeverEnds = 1e38f;
constexpr float kShadeVisible = 1e-6f;
// The glow layer lies just behind the image.
constexpr float kGlowDepth = 0.01f;

// How far a state moves toward its target in one step when a full run takes `time` seconds.
// A time of 0 or below (or not a number) makes the move at once.
float StateRate(float dt, float time) { return time > 0 ? dt / time : znInfinity; }

void PathMark(Renderer* r, const LinearSpline& path, VIColor colour) {
  RenderLine(r, path.a, path.b, colour, colour, 0, 0);
  RenderArrow(r, znVector3(path.b.x, path.b.y, 0), path.b - path.a, 0.5f, colour, false);
}

// Two triangles of the rectangle between the corners, texture coordinates 0 to 1 from its
// top-left corner.
void TexturedQuad(Renderer* r, float x0, float y0, float x1, float y1, float z, VIColor c) {
  const VertexCT tl{x0, y0, z, c, 0, 0}, tr{x1, y0, z, c, 1, 0}, br{x1, y1, z, c, 1, 1},
      bl{x0, y1, z, c, 0, 1};
  r->TriangleTex(tl, tr, br);
  r->TriangleTex(br, bl, tl);
}

}  // namespace

// ---- element --------------------------------------------------------------------------------

bool GOHUDElement::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHUDElement");
  AddFieldF("s_show_", &GOHUDElement::s_show_, kFieldTranslatable, false);
  AddFieldF("s_hide_", &GOHUDElement::s_hide_, kFieldTranslatable, false);
  AddField("col_", &GOHUDElement::col_, false, ColorWhite);
  AddField("col_selected_", &GOHUDElement::col_selected_, false, ColorWhite);
  AddField("col_active_", &GOHUDElement::col_active_, false, ColorWhite);
  AddField("show_time_", &GOHUDElement::show_time_, false, 0.0f);
  AddField("hide_time_", &GOHUDElement::hide_time_, false, 0.0f);
  // An element that can be selected needs a value above 0 here, since Update shrinks a selected
  // element toward this multiplier and 0 leaves nothing to see.
  AddField("sel_sz_mul_", &GOHUDElement::sel_sz_mul_, false, 0.0f);
  AddField("sel_id_", &GOHUDElement::sel_id_, false, 0u);
  AddField("sel_var_name_", &GOHUDElement::sel_var_name_, false, std::string());
  AddField("z_", &GOHUDElement::z_, false, 0.0f);
  AddField("b_show_on_load", &GOHUDElement::b_show_on_load, false, false);
  AddField("tgt_size_", &GOHUDElement::tgt_size_, true, 1.0f);
  AddField("tgt_state_", &GOHUDElement::tgt_state_, true, 0.0f);
  AddField("cur_state_", &GOHUDElement::cur_state_, true, 0.0f);
  // InitStatic does not set the timer, so an element with b_show_on_load relies on this default;
  // at 0 the first Update would hide it.
  AddField("show_timer_", &GOHUDElement::show_timer_, true, kNeverEnds);
  AddField("b_showing_", &GOHUDElement::b_showing_, true, false);
  AddField("active_", &GOHUDElement::active_, true, false);
  AddField("cur_col_", &GOHUDElement::cur_col_, true, ColorWhite);
  AddField("cur_pos_", &GOHUDElement::cur_pos_, true, znVector2(0, 0));
  AddField("cur_sz_mul_", &GOHUDElement::cur_sz_mul_, true, 1.0f);
  AddField("b_visible_", &GOHUDElement::b_visible_, true, false);
  AddField("enabled_", &GOHUDElement::enabled_, true, true);
  return true;
}

bool GOHUDElement::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  // State and target start equal, so an element shown on load stands at the end of its show path
  // without sliding in.
  cur_state_ = tgt_state_ = b_show_on_load ? 1.0f : 0.0f;
  b_showing_ = b_show_on_load;
  return true;
}

bool GOHUDElement::IsSelected() {
  if (sel_var_name_.empty() || !level) return false;
  return static_cast<uint32_t>(LVarI(sel_var_name_).Get()) == sel_id_;
}

void GOHUDElement::Snap(SnapProcessor* snap) {
  for (const znVector2& p : {s_show_.a, s_show_.b, s_hide_.a, s_hide_.b}) snap->Point(this, 2, p);
}

void GOHUDElement::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  switch (code) {
    case kNotifyHudShow:
    case kNotifyHudShowFor:
      // Showing drops the mark of an earlier activation, so the element comes back in its normal
      // or selected colour.
      active_ = false;
      tgt_state_ = 1;
      b_showing_ = true;
      // The parameter is in milliseconds: 2500 shows the element for 2.5 s, counted from the start
      // of the slide.
      show_timer_ = code == kNotifyHudShow ? kNeverEnds : static_cast<float>(param) * 0.001f;
      break;
    case kNotifyHudHide:
      tgt_state_ = 0;
      b_showing_ = false;
      break;
    case kNotifyActivate:
      active_ = true;
      break;
    case kNotifyHudEnable:
      enabled_ = param != 0;
      break;
    case kNotifyHudSnapSize:
      // Takes the size at once, where Update would get there at 1 per second; the selection
      // variable must hold its new value before this is sent.
      tgt_size_ = cur_sz_mul_ = IsSelected() ? sel_sz_mul_ : 1.0f;
      break;
    default:
      GameObject::ProcessNotification(sender, code, param);
  }
}

void GOHUDElement::Update(float dt) {
  // The timer is tested before this step counts it down, so a show of 0 ms never starts.
  if (b_showing_ && !(show_timer_ > 0)) {
    b_showing_ = false;
    tgt_state_ = 0;
  }
  show_timer_ -= dt;
  const bool selected = IsSelected();
  tgt_size_ = selected ? sel_sz_mul_ : 1.0f;
  // With hide_time_ 0.5 and dt 0.1 the state falls by 0.2, from 1 to 0 in five steps. A hide that
  // comes halfway through a show has half as far to go and takes half the time.
  cur_state_ = ApproachTo(cur_state_, tgt_state_, StateRate(dt, b_showing_ ? show_time_ : hide_time_));
  cur_sz_mul_ = ApproachTo(cur_sz_mul_, tgt_size_, dt);
  // Activation outranks selection, and a disabled element keeps whichever colour applies, scaled
  // by 0.5.
  const VIColor colour = active_ ? col_active_ : selected ? col_selected_ : col_;
  cur_col_ = enabled_ ? colour : ColorScale(colour, 0.5f);
  // While hiding the state falls, so the hide path is run from At(1) back to At(0). The two paths
  // have to agree at state 1, or the element jumps as hiding starts.
  cur_pos_ = (b_showing_ ? s_show_ : s_hide_).At(cur_state_);
  // Still true during the slide out, so the element is drawn until its state reaches 0.
  b_visible_ = cur_state_ > 0;
}

void GOHUDElement::Render(Renderer* r) {
  // The paths are drawn for hidden elements too, as the image and the text call this before they
  // test b_visible_.
  if (!(r->GetU32(kRKeyFlags) & kRenderFlagDebug)) return;
  PathMark(r, s_show_, ColorBlue);
  PathMark(r, s_hide_, ColorRed);
}

// ---- image ----------------------------------------------------------------------------------

bool GOHUDImage::Describe() {
  if (!GOHUDElement::Describe()) return false;
  SetName("GOHUDImage");
  AddField("h_", &GOHUDImage::h_, false, 0.0f);
  AddField("w_", &GOHUDImage::w_, false, 0.0f);
  AddField("tex_", &GOHUDImage::tex_, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  return true;
}

void GOHUDImage::Render(Renderer* r) {
  GOHUDElement::Render(r);
  if (!b_visible_) return;
  const float w = w_ * cur_sz_mul_, h = h_ * cur_sz_mul_;
  // cur_pos_ is the centre, while the call gets the top-left corner: a 4 by 2 image at (0, 0)
  // starts at (-2, 1). Scaling thus leaves the centre in place.
  RenderTextureXY(r, tex_, znVector3(cur_pos_.x - w / 2, cur_pos_.y + h / 2, z_), w, h, cur_col_);
}

// ---- text -----------------------------------------------------------------------------------

bool GOHUDText::Describe() {
  if (!GOHUDElement::Describe()) return false;
  SetName("GOHUDText");
  AddField("s_", &GOHUDText::s_, false, std::string());
  AddField("is_static_", &GOHUDText::is_static_, false, false);
  AddField("h_", &GOHUDText::h_, false, 0.0f);
  AddField("spacing_", &GOHUDText::spacing_, false, 0.0f);
  AddField("align_", &GOHUDText::align_, false, 0u);
  AddField("font_", &GOHUDText::font_, false, Json::Value(""), ZNRESCLASS_FONT);
  AddField("sel_marker", &GOHUDText::sel_marker, false, false);
  return true;
}

void GOHUDText::Render(Renderer* r) {
  GOHUDElement::Render(r);
  if (!b_visible_) return;
  const float s = h_ * cur_sz_mul_;
  const std::string text = is_static_ ? s_ : level ? LVarS(s_).Get() : std::string();
  RenderText(r, font_, znVector3(cur_pos_.x, cur_pos_.y, z_), cur_col_, s, static_cast<uint8_t>(align_),
             spacing_, text.c_str(), 0, false, false);
  if (!sel_marker || !IsSelected()) return;
  // The marker points right, towards the text position: with s = 1 its tip is 0.2 left of it and
  // its base 0.7 left, both centred 0.5 below.
  const float x = cur_pos_.x, y = cur_pos_.y;
  r->Triangle(VertexC{x - 0.2f * s, y - 0.5f * s, z_, cur_col_}, VertexC{x - 0.7f * s, y - 0.75f * s, z_, cur_col_},
              VertexC{x - 0.7f * s, y - 0.25f * s, z_, cur_col_});
}

// ---- shade ----------------------------------------------------------------------------------

bool GOHUDShade::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHUDShade");
  AddField("z", &GOHUDShade::z, false, 0.0f);
  AddField("vel", &GOHUDShade::vel, false, 0.0f);
  AddField("col", &GOHUDShade::col, false, ColorWhite);
  AddField("cur_alpha0", &GOHUDShade::cur_alpha0, false, 0.0f);
  AddField("tgt_alpha0", &GOHUDShade::tgt_alpha0, false, 0.0f);
  AddField("h", &GOHUDShade::h, false, 0.0f);
  AddField("w", &GOHUDShade::w, false, 0.0f);
  AddField("cur_alpha", &GOHUDShade::cur_alpha, true, 0.0f);
  AddField("tgt_alpha", &GOHUDShade::tgt_alpha, true, 0.0f);
  return true;
}

bool GOHUDShade::InitStatic() {
  if (!GameObject::InitStatic()) return false;
  // A cur_alpha0 of 1 with a tgt_alpha0 of 0 opens the level covered and then fades the shade
  // away.
  cur_alpha = cur_alpha0;
  tgt_alpha = tgt_alpha0;
  return true;
}

void GOHUDShade::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  // Both codes change just the target, and Update does the fading. A parameter of 51 gives 51 /
  // 255 = 0.2.
  if (code == kNotifyShadeIn)
    tgt_alpha = 1;
  else if (code == kNotifyShadeTo)
    tgt_alpha = ClampF(static_cast<float>(param) / 255.0f, 0, 1);
  else
    GameObject::ProcessNotification(sender, code, param);
}

void GOHUDShade::Update(float dt) {
  // A speed from data below 0 would drive the opacity away from its target without end.
  cur_alpha = ApproachTo(cur_alpha, tgt_alpha, std::max(vel, 0.0f) * dt);
}

void GOHUDShade::Render(Renderer* r) {
  // Written so that an opacity that is not a number draws nothing as well.
  if (!(cur_alpha >= kShadeVisible)) return;
  const VIColor c = ColorSetAlpha(col, FtoU8Clamped(cur_alpha));
  r->Flush();
  const VertexC v0{-w / 2, -h / 2, z, c}, v1{-w / 2, h / 2, z, c}, v2{w / 2, h / 2, z, c}, v3{w / 2, -h / 2, z, c};
  r->Triangle(v0, v1, v2);
  r->Triangle(v2, v3, v0);
  r->Flush();
}

// ---- image effect ---------------------------------------------------------------------------

bool GOHUDImageEffect::Describe() {
  if (!GameObject::Describe()) return false;
  SetName("GOHUDImageEffect");
  AddField("pos", &GOHUDImageEffect::pos, false, znVector2(0, 0), kFieldTranslatable);
  AddField("z", &GOHUDImageEffect::z, false, 0.0f);
  AddField("duration", &GOHUDImageEffect::duration, false, 0.0f);
  AddFieldF("glow", &GOHUDImageEffect::glow, 0, false);
  AddFieldF("alpha", &GOHUDImageEffect::alpha, 0, false);
  AddFieldF("size_x", &GOHUDImageEffect::size_x, 0, false);
  AddFieldF("size_y", &GOHUDImageEffect::size_y, 0, false);
  AddField("tex", &GOHUDImageEffect::tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("glow_tex", &GOHUDImageEffect::glow_tex, false, Json::Value(""), ZNRESCLASS_TEXTURE);
  AddField("active", &GOHUDImageEffect::active, true, false);
  AddField("t", &GOHUDImageEffect::t, true, 0.0f);
  return true;
}

void GOHUDImageEffect::ProcessNotification(GameObject* sender, uint32_t code, uint32_t param) {
  if (code != kNotifyTouched) {
    GameObject::ProcessNotification(sender, code, param);
    return;
  }
  t = 0;
  active = true;
}

void GOHUDImageEffect::Update(float dt) {
  if (!active) return;
  t += dt;
  // A duration that is not a number stops the effect in its first step, as the comparison fails.
  if (!(t <= duration)) active = false;
}

void GOHUDImageEffect::Render(Renderer* r) {
  if (!active) return;
  const float hx = 0.5f * size_x.Evaluate(t), hy = 0.5f * size_y.Evaluate(t);
  const float a = alpha.Evaluate(t), g = glow.Evaluate(t);
  const float x0 = pos.x - hx, x1 = pos.x + hx, y0 = pos.y + hy, y1 = pos.y - hy;
  // Curves from data may leave 0..1, and their product more so.
  r->SetTexture(tex);
  TexturedQuad(r, x0, y0, x1, y1, z, VIColorARGB(FtoU8Clamped(a), 255, 255, 255));
  r->SetTexture(glow_tex);
  // The glow is multiplied by the image's opacity so that both fade together: 0.5 and 0.4 give
  // 0.2.
  TexturedQuad(r, x0, y0, x1, y1, z + kGlowDepth, VIColorARGB(FtoU8Clamped(a * g), 255, 255, 255));
}

}  // namespace Zarnith

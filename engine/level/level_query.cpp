// The level's side of the editing host: requests, layer editing, editor-made objects and
// snapping. Requests come from outside the program: a request that would break the level
// (a layer index out of range, scales out of order, a layer that still holds objects, a grid
// step that is not positive) is refused and changes nothing.
#include <algorithm>
#include <cmath>
#include <set>
#include <string>

#include "engine/collision/world.h"
#include "engine/level/engine_services.h"
#include "engine/level/level.h"
#include "engine/object/field.h"
#include "engine/object/gameobject.h"
#include "engine/render/graphics_collection.h"

namespace Zarnith {

namespace {

// Snapping reach in screen pixels; Snap converts it to world units, so it stays the same on screen
// at every zoom.
constexpr float kSnapPixels = 15.0f;

// {"disp_scale": number, "name": string}, both required.
bool ReadLayerData(const Json::Value& v, Level::LayerData& out) {
  // The object test comes first because JsonCpp allows lookup by key only on an object or null. On
  // failure out is untouched.
  if (!v.isObject() || !v["disp_scale"].isNumeric() || !v["name"].isString()) return false;
  out.disp_scale = v["disp_scale"].asFloat();
  out.name = v["name"].asString();
  return true;
}

bool Ascending(const std::vector<Level::LayerData>& layers) {
  // Equal neighbours are accepted, and a list of one layer or none passes without a comparison.
  for (size_t i = 1; i < layers.size(); ++i)
    if (!(layers[i].disp_scale >= layers[i - 1].disp_scale)) return false;
  return true;
}

// The position that keeps the scales ascending: before the first layer not below `scale`.
uint32_t PlaceByScale(const std::vector<Level::LayerData>& layers, float scale) {
  // Among equal scales the new layer goes in front: for scales 0.5, 1, 2 a scale of 1 gives index
  // 1, and a scale of 3 gives 3, the end.
  auto it = std::find_if(layers.begin(), layers.end(),
                         [scale](const Level::LayerData& d) { return !(d.disp_scale < scale); });
  return static_cast<uint32_t>(it - layers.begin());
}

// An explicit index when "tgtidx" is an integer in [0, limit]; otherwise by scale. False when
// the index is out of range.
bool TargetIndex(const Json::Value& request, const std::vector<Level::LayerData>& layers,
                 float scale, uint32_t limit, uint32_t& out) {
  // A missing index reads as null, which is no integer, so the scale decides. An integer out of
  // range is refused, not clamped; limit itself is accepted because it means the end of the list.
  const Json::Value& t = request["tgtidx"];
  if (!t.isInt()) {
    out = PlaceByScale(layers, scale);
    return true;
  }
  if (t.asInt() < 0 || static_cast<uint32_t>(t.asInt()) > limit) return false;
  out = static_cast<uint32_t>(t.asInt());
  return true;
}

// "idx" as an existing layer's index.
bool LayerIndex(const Json::Value& v, uint32_t n_layers, uint32_t& out) {
  // Unlike in TargetIndex, the count itself is refused, since the index must name a layer that
  // exists.
  if (!v.isInt() || v.asInt() < 0 || static_cast<uint32_t>(v.asInt()) >= n_layers) return false;
  out = static_cast<uint32_t>(v.asInt());
  return true;
}

}  // namespace

// Carries out the layer requests of QueryInfo. layers_ holds the parts and layers_descr_ the scale
// and name of the same layer at the same index, so both must change together, with Renumber called
// afterwards. Add and Edit try the change on a copy of the descriptions first, so a refusal leaves
// the level as it was.
struct Level::LayerEditor {
  Level& level;

  // Every object's layer field follows its layer's new position. Objects still queued for
  // adding know their layer by index only, so they are mapped through the old order.
  void Renumber(const std::vector<LayerParts>& old_order) {
    std::vector<LayerParts>& layers = level.layers_;
    for (uint32_t i = 0; i < layers.size(); ++i)
      for (GameObject* go : layers[i].objects->GetObjects()) go->layer = static_cast<int>(i);
    for (GameObject* go : level.added_) {
      // The collection pointer identifies a layer across the move. When layers A, B, C become B,
      // C, A, an object queued for index 0 finds A's collection in old_order, then finds that
      // pointer at index 2.
      GameObjectCollection* held = old_order[static_cast<uint32_t>(go->layer)].objects;
      for (uint32_t i = 0; i < layers.size(); ++i)
        if (layers[i].objects == held) go->layer = static_cast<int>(i);
    }
    level.n_layers_ = static_cast<uint32_t>(layers.size());
    // The last layer becomes current after each add, delete or edit, whichever was current before.
    // Delete keeps at least one layer, so the subtraction cannot wrap.
    level.current_layer_ = level.n_layers_ - 1;
  }

  bool Occupied(uint32_t idx) const {
    // Both places count: a queued object is known by its index only, and deleting its layer would
    // leave Renumber no new position for it.
    if (!level.layers_[idx].objects->GetObjects().empty()) return true;
    return std::any_of(level.added_.begin(), level.added_.end(),
                       [idx](GameObject* go) { return static_cast<uint32_t>(go->layer) == idx; });
  }

  Json::Value Add(const Json::Value& request) {
    LayerData d;
    // A saved level must load again.
    if (!ReadLayerData(request["data"], d) || level.n_layers_ >= kMaxLayers) return Json::Value();
    std::vector<LayerData> descr = level.layers_descr_;
    uint32_t idx;
    if (!TargetIndex(request, descr, d.disp_scale, level.n_layers_, idx)) return Json::Value();
    descr.insert(descr.begin() + idx, d);
    // An explicit index can still break the order: scale 3 at index 0 in front of 1 and 2 is
    // refused here, before the level has changed.
    if (!Ascending(descr)) return Json::Value();
    // This copies pointers, not worlds or objects, and has to be taken before the insertion, while
    // queued objects' indices still match it.
    std::vector<LayerParts> old_order = level.layers_;
    level.layers_descr_ = descr;
    level.layers_.insert(level.layers_.begin() + idx,
                         {new World(), new GraphicsCollection(), new GameObjectCollection()});
    Renumber(old_order);
    return idx;
  }

  Json::Value Delete(const Json::Value& request) {
    uint32_t idx;
    if (!LayerIndex(request["idx"], level.n_layers_, idx) || level.n_layers_ < 2 || Occupied(idx))
      return Json::Value();
    // The copy goes on holding the deleted pointers, but Renumber looks up only layers that queued
    // objects name, and Occupied has shown that none names idx.
    std::vector<LayerParts> old_order = level.layers_;
    LayerParts parts = level.layers_[idx];
    delete parts.world;
    delete parts.graphics;
    delete parts.objects;
    level.layers_.erase(level.layers_.begin() + idx);
    level.layers_descr_.erase(level.layers_descr_.begin() + idx);
    Renumber(old_order);
    return true;
  }

  Json::Value Edit(const Json::Value& request) {
    LayerData d;
    uint32_t idx, target;
    if (!ReadLayerData(request["data"], d) || !LayerIndex(request["idx"], level.n_layers_, idx))
      return Json::Value();
    std::vector<LayerData> descr = level.layers_descr_;
    // The layer is taken out first, so the target counts positions among the remaining ones. With
    // scales 0.5, 1, 2, giving layer 0 the scale 1.5 leaves 1, 2; PlaceByScale returns 1 and the
    // order becomes 1, 1.5, 2.
    descr.erase(descr.begin() + idx);
    if (!TargetIndex(request, descr, d.disp_scale, static_cast<uint32_t>(descr.size()), target))
      return Json::Value();
    descr.insert(descr.begin() + target, d);
    if (!Ascending(descr)) return Json::Value();
    std::vector<LayerParts> old_order = level.layers_;
    level.layers_descr_ = descr;
    // Repeats on the parts the erase and insert made on the descriptions, which keeps the two
    // lists aligned. Only pointers move, so the layer keeps its world and objects.
    LayerParts moved = level.layers_[idx];
    level.layers_.erase(level.layers_.begin() + idx);
    level.layers_.insert(level.layers_.begin() + target, moved);
    Renumber(old_order);
    return target;
  }
};

namespace {

// SetGrid takes the same keys back, except those starting with a hash sign, which it ignores.
Json::Value GridJson(const LevelGrid& g) {
  Json::Value v(Json::objectValue);
  v["originx"] = g.origin.x;
  v["originy"] = g.origin.y;
  v["d"] = g.step;
  v["n"] = g.period;
  v["camframe"] = g.frame_shown;
  v["#originx"] = 1;
  v["#originy"] = 1;
  v["#d"] = 1;
  v["#n"] = 5;
  v["#camframe"] = 2;
  return v;
}

// Members of the wrong kind are left out; so is a step that is not a positive number, which
// would leave the grid without lines to snap to (and divide by it).
void SetGrid(LevelGrid& g, const Json::Value& r) {
  if (r["originx"].isNumeric()) g.origin.x = r["originx"].asFloat();
  if (r["originy"].isNumeric()) g.origin.y = r["originy"].asFloat();
  if (r["d"].isNumeric()) {
    float step = r["d"].asFloat();
    // Tested after narrowing to float, where a tiny positive double such as 1e-60 has already
    // become 0.
    if (std::isfinite(step) && step > 0) g.step = step;
  }
  if (r["n"].isInt()) g.period = r["n"].asInt();
  if (r["camframe"].isBool()) g.frame_shown = r["camframe"].asBool();
}

}  // namespace

// The type string picks the action; an unknown type or a request without one gets null. The bare
// MapDictionary calls work on the level's own base-class variables, apart from init_vars_ and the
// two state dictionaries. Null is also what set_grid answers, even when it has changed something.
Json::Value Level::QueryInfo(const Json::Value& request) {
  if (!request.isObject() || !request["type"].isString()) return Json::Value();
  const std::string type = request["type"].asString();
  LayerEditor layers{*this};
  if (type == "gvars") return MapDictionary::Serialize();
  if (type == "set_gvar") return MapDictionary::SetVariable(request);
  if (type == "init_vars") return init_vars_.Serialize();
  if (type == "set_init_var") return init_vars_.SetVariable(request);
  if (type == "set_init_vars") return init_vars_.SetAllVars(request);
  if (type == "st_local") return local_state_.Serialize();
  if (type == "st_global") return global_state_.Serialize();
  if (type == "st_local_setv") return local_state_.SetVariable(request);
  if (type == "st_global_setv") return global_state_.SetVariable(request);
  if (type == "layers") {
    Json::Value out(Json::arrayValue);
    for (const LayerData& d : layers_descr_) {
      Json::Value v(Json::objectValue);
      v["disp_scale"] = d.disp_scale;
      v["name"] = d.name;
      out.append(v);
    }
    return out;
  }
  if (type == "add_layer") return layers.Add(request);
  if (type == "delete_layer") return layers.Delete(request);
  if (type == "edit_layer") return layers.Edit(request);
  if (type == "set_level_info") {
    if (!request["data"].isString()) return false;
    level_info_ = request["data"].asString();
    return true;
  }
  if (type == "grid") return GridJson(grid_);
  if (type == "set_grid") {
    SetGrid(grid_, request);
    return Json::Value();
  }
  if (type == "gen_name") {
    if (!request["prefix"].isString()) return Json::Value();
    std::string prefix = request["prefix"].asString();
    if (prefix.empty()) prefix = "obj";
    std::set<std::string> taken;
    ForEachObject([&taken](GameObject* go) {
      go->Describe();
      const FieldList* fields = GetObjectFields(go->GetId());
      if (!fields) return;
      for (const FieldDescr& f : *fields)
        if (f.type == kFieldName) taken.insert(go->GetField(&f).asString());
    });
    std::string name = prefix;
    // The bare prefix is tried first, then numbers from 1: with obj and obj1 taken the result is
    // obj2.
    for (int i = 1; taken.count(name); ++i) name = prefix + std::to_string(i);
    return name;
  }
  if (type == "get_source") return source_;
  if (type == "get_time") return time_;
  return Json::Value();
}

// Takes ownership of go: a refusal deletes it, so the caller must not touch the pointer after
// false. Without obj_adder_callback no object is accepted.
bool Level::AddEditorObject(GameObject* go, uint32_t layer) {
  // A saved level must load again: it keeps its static objects.
  size_t kept = 0;
  ForEachObject([&kept](GameObject* o) { kept += o->IsStatic(); });
  if (!obj_adder_callback || (layer != kCurrentLayer && layer >= n_layers_) || kept >= kMaxObjects) {
    delete go;
    return false;
  }
  // Reset destroys objects that are not static and reinitialises static ones, so this flag is what
  // lets the object outlive a reset.
  go->static_flag = true;
  AddObject(go, layer, -1);
  ProcessAddedList();
  obj_adder_callback(go);
  return true;
}

// Offers the extra points, the world origin, the nearby grid crossings and the layer's objects to
// one SnapProcessor. The point is overwritten only on a hit, so after false it still holds the
// caller's value.
bool Level::Snap(uint32_t layer, znVector2& point, uint32_t mask,
                 const std::vector<znVector2>& extra_points) {
  if (layer >= n_layers_) return false;
  Renderer* r = engine_ ? engine_->GetRenderer() : nullptr;
  float radius = r ? kSnapPixels * r->GetF32(kRKeyUnitsPerPixel) : 0.0f;
  SnapProcessor snap(point, mask, radius);
  for (const znVector2& p : extra_points) snap.Point(nullptr, kSnapObjectPoints, p);
  snap.Point(nullptr, kSnapObjectPoints, znVector2(0, 0));
  const float step = grid_.step;
  if (std::isfinite(step) && step > 0) {
    const znVector2& o = grid_.origin;
    // In units of steps from the grid origin, floor and ceil give the four corners of the
    // surrounding cell. With origin 0, step 2 and point (3, 5) this yields 1.5 and 2.5, hence (2,
    // 4), (2, 6), (4, 4) and (4, 6). On a line, floor equals ceil and corners repeat.
    float gx = (point.x - o.x) / step, gy = (point.y - o.y) / step;
    const float xs[] = {std::floor(gx), std::floor(gx), std::ceil(gx), std::ceil(gx)};
    const float ys[] = {std::floor(gy), std::ceil(gy), std::floor(gy), std::ceil(gy)};
    for (int i = 0; i < 4; ++i)
      snap.Point(nullptr, 1, znVector2(o.x + xs[i] * step, o.y + ys[i] * step));
  }
  for (GameObject* go : layers_[layer].objects->GetObjects()) go->Snap(&snap);
  if (!snap.IsSnapped()) return false;
  point = snap.GetSnapPoint();
  return true;
}

}  // namespace Zarnith

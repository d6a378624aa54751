#pragma once
#include <cstdint>
#include <list>
#include <vector>

#include "engine/render/camera.h"

namespace Zarnith {

class IRenderable;
class Renderer;

// How a draw list shows its marked entries.
enum MarkedMode : uint32_t {
  kMarkedHighlighted = 0,  // in yellow
  kMarkedPlain = 1,
  kMarkedSkipped = 2,
};

// A layer's draw list: entries (not owned) in z order, culled against the camera and drawn in
// two passes, geometry first and particles second.
class GraphicsCollection {
 public:
  using Position = std::list<IRenderable*>::iterator;

  // Appends; the position lets Delete unlink without a search.
  Position Add(IRenderable* item);
  // An entry under the enumerator moves the enumerator on.
  void Delete(Position pos);
  // Stable, by ascending z order.
  void ZSort();
  void InitEnumerator();
  bool GetNext(IRenderable** out);
  size_t Size() const { return items_.size(); }

  // mode (a MarkedMode) tells what marked entries do. `highlighted` draws in red even when
  // hidden.
  void Render(Renderer* r, const CameraInfo& cam, uint32_t mode, const IRenderable* highlighted);

 private:
  // Where the walk of the list goes on after the entry being drawn, which may take itself
  // out (end: from the first entry).
  Position AfterDrawn();

  std::list<IRenderable*> items_;
  Position cursor_ = items_.end();
  // The entry being drawn, or, once it is taken out, the one before it; end outside Render.
  Position drawn_ = items_.end();
  // The entries the last Render's geometry pass found in view, in order; and a count of the
  // list's changes, which tells whether they are still the list's.
  std::vector<IRenderable*> in_view_;
  uint64_t changes_ = 0;
  // The list as an array, for walking it with memory asked for ahead; good while changes_ is
  // walk_changes_.
  struct Walked {
    IRenderable* item;
    Position pos;
  };
  std::vector<Walked> walk_;
  uint64_t walk_changes_ = ~uint64_t(0);
};

}  // namespace Zarnith

// Draws every character and item mesh of the package with the transform its object uses, a
// few frames of every action, into one picture in the build tree ("contact_sheet.png"), so a
// person can look at all of them at once. Each drawing must show the model inside its cell,
// and each action of a character must move.
#include <GL/gl.h>
#include <SDL_image.h>

#include <cmath>
#include <vector>

#include "engine/render/draw.h"
#include "engine/resource/mesh.h"
#include "tests/data/package_fixture.h"

namespace Zarnith {
namespace {

constexpr int kCell = PackageTest::kWindow;
constexpr int kColumns = 6;
const VIColor kBackground(58, 66, 84);

struct Model {
  const char* name;
  znMatrix44 transform;
  float view;  // world units shown across a cell
};

znMatrix44 Turned(float angle, float scale) {
  return znMatrix44::ModelToWorld() * znMatrix44::RotateY(angle) * znMatrix44::Scale(znVector3(scale, scale, scale));
}

class ContactSheet : public PackageTest {
 public:
  std::vector<VIColor> sheet;
  int rows = 0;

  // Draws one cell and returns how many of its pixels the model covers.
  template <class Draw>
  int Cell(int row, int column, float view, Draw draw) {
    if (row >= rows) {
      rows = row + 1;
      sheet.resize(size_t(rows) * kCell * kCell * kColumns, VIColor(0, 0, 0));
    }
    renderer->BeginFrame();
    CameraInfo cam;
    cam.size = view;
    cam.aspect = 1;
    renderer->SetCamera(cam);
    const float h = view;
    VertexC a{-h, -h, -90, kBackground}, b{h, -h, -90, kBackground}, c{h, h, -90, kBackground},
        d{-h, h, -90, kBackground};
    renderer->Triangle(a, b, c);
    renderer->Triangle(a, c, d);
    draw();
    renderer->Flush();
    glFinish();
    std::vector<VIColor> px(kCell * kCell);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, kCell, kCell, GL_RGBA, GL_UNSIGNED_BYTE, px.data());
    int covered = 0;
    for (int y = 0; y < kCell; ++y)
      for (int x = 0; x < kCell; ++x) {
        VIColor p = px[size_t(kCell - 1 - y) * kCell + x];
        p.a = 255;
        if (p.r != kBackground.r || p.g != kBackground.g || p.b != kBackground.b) ++covered;
        sheet[(size_t(row) * kCell + y) * kCell * kColumns + size_t(column) * kCell + x] = p;
      }
    return covered;
  }

  void Save() {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormatFrom(sheet.data(), kCell * kColumns, rows * kCell, 32,
                                                        kCell * kColumns * 4, SDL_PIXELFORMAT_ABGR8888);
    ASSERT_NE(s, nullptr);
    const std::string path = std::string(ZN_TEST_BINARY_DIR) + "/contact_sheet.png";
    EXPECT_EQ(IMG_SavePNG(s, path.c_str()), 0) << IMG_GetError();
    SDL_FreeSurface(s);
  }
};

TEST_F(ContactSheet, EveryModelIsDrawnAndEveryActionMoves) {
  ResourceManager& mgr = ResourceManager::GetInstance();
  // As the objects draw them: the player and the zidu at 0.6 scale facing right, enemies
  // facing right, the spiker unturned.
  const Model characters[] = {
      {"data/welmio.zna", Turned(2 * kPi, 0.6f), 3.0f},
      {"data/zidu/tarvelle.zna", Turned(kPi, 0.6f), 3.0f},
      {"data/moo.zna", Turned(kPi, 1), 3.2f},
      {"data/flying_moo.zna", Turned(kPi, 1), 3.2f},
      {"data/spiker.zna", znMatrix44::ModelToWorld(), 3.2f},
  };
  int row = 0;
  for (const Model& m : characters) {
    SCOPED_TRACE(m.name);
    auto* mesh = dynamic_cast<ZNAnimMesh*>(mgr.Query(Use(m.name, ZNRESCLASS_ANIMMESH), ZNRESCLASS_ANIMMESH));
    ASSERT_TRUE(mesh);
    for (size_t action = 0; action < mesh->GetActionCount(); ++action, ++row) {
      const size_t frames = mesh->GetFrameCount(action);
      std::vector<int> covers;
      for (int c = 0; c < kColumns; ++c) {
        const float time = float(frames * size_t(c) / kColumns);
        covers.push_back(Cell(row, c, m.view, [&] { RenderAMesh(renderer.get(), mesh, m.transform, int(action), time); }));
        EXPECT_GT(covers.back(), kCell * kCell / 50) << "action " << action << " frame " << time;
        EXPECT_LT(covers.back(), kCell * kCell * 9 / 10) << "action " << action << " frame " << time;
      }
      if (frames > 1) {
        EXPECT_NE(*std::min_element(covers.begin(), covers.end()), *std::max_element(covers.begin(), covers.end()))
            << "action " << action << " does not move";
      }
    }
  }
  // Items, as their objects turn them (collectibles spin about the vertical; the checkpoint
  // leans back), and the inflated enemies.
  const Model items[] = {
      {"data/dreamstone.znm", znMatrix44::RotateY(0.5f), 2.2f},
      {"data/ds_large.znm", znMatrix44::RotateY(0.5f), 2.2f},
      {"data/star.znm", znMatrix44::RotateY(0.5f), 2.2f},
      {"data/heart_item.znm", znMatrix44::RotateY(0.5f), 2.2f},
      {"data/coin_item.znm", znMatrix44::RotateY(0.5f), 2.2f},
      {"data/checkpoint.znm", znMatrix44::RotateX(0.3f) * znMatrix44::RotateY(0.5f), 3.0f},
      {"data/switch.znm", znMatrix44::Identity(), 3.0f},
      {"data/switch2.znm", znMatrix44::RotateZ(-0.4f), 3.0f},
      {"data/moo_infl.znm", znMatrix44::ModelToWorld() * znMatrix44::RotateY(0.5f), 3.2f},
      {"data/flying_moo_infl.znm", znMatrix44::ModelToWorld() * znMatrix44::RotateY(0.5f), 3.2f},
  };
  int column = 0;
  for (const Model& m : items) {
    SCOPED_TRACE(m.name);
    ZNMesh* mesh = mgr.GetMesh(Use(m.name, ZNRESCLASS_MESH));
    ASSERT_TRUE(mesh);
    int covered = Cell(row, column, m.view, [&] { RenderMesh(renderer.get(), mesh, m.transform, VIColor(255, 255, 255)); });
    EXPECT_GT(covered, kCell * kCell / 50);
    EXPECT_LT(covered, kCell * kCell * 9 / 10);
    if (++column == kColumns) column = 0, ++row;
  }
  Save();
}

}  // namespace
}  // namespace Zarnith

#pragma once
#include <cstdint>
#include <string>

namespace Zarnith {

// What an object's resource handle needs of the resource manager. The process-wide manager
// serves by default; tests plug in a fake.
class IResourceCatalog {
 public:
  virtual ~IResourceCatalog() = default;
  // kGONoResource when the name is unknown in that class.
  virtual uint32_t GetResId(const char* name, uint32_t res_class) = 0;
  virtual std::string GetResName(uint32_t id) = 0;
  virtual void AddUser(uint32_t id) = 0;
  virtual void RemoveUser(uint32_t id) = 0;
};

constexpr uint32_t kGONoResource = 0xFFFFFFFFu;

// A game object's reference to a resource: the id, persisted as the resource's name. It is a
// user of the resource it holds. A name the catalogue does not know is kept, so that saving
// the object again writes the reference it was loaded with.
struct GOResource {
  uint32_t id = kGONoResource;

  GOResource() = default;
  GOResource(const GOResource& o);
  GOResource& operator=(const GOResource& o);
  ~GOResource();

  // Null or empty path means none.
  void Set(const char* path, uint32_t res_class);
  void Clear() { Set(nullptr, 0); }
  bool IsSet() const { return id != kGONoResource; }
  operator uint32_t() const { return id; }
  // The resource's name, the kept unknown name, or "" for none.
  std::string GetName() const;

  // The catalogue every handle resolves through: the resource manager unless replaced; null
  // resolves nothing (names are kept).
  static IResourceCatalog* catalog;
  // Class used by the next field assignment (the field's flags).
  static uint32_t cur_class;

 private:
  void Hold(uint32_t new_id);
  std::string unresolved_;
};

}  // namespace Zarnith

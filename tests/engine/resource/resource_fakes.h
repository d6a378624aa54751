#pragma once
// Test doubles and file helpers shared by the resource tests.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <set>
#include <string>

#include "engine/io/filesystem.h"
#include "tests/support/case_dir.h"
#include "engine/resource/resource.h"
#include "engine/resource/texture.h"

namespace Zarnith {

// Writes a file, creating its folders.
void WriteFile(const std::string& path, const std::string& content);

// A texture of a given size; its pixels live elsewhere or nowhere.
class FakeTexture : public ZNTexture {
 public:
  FakeTexture(uint32_t w, uint32_t h) : w_(w), h_(h) {}
  uint32_t GetWidth() const override { return w_; }
  uint32_t GetHeight() const override { return h_; }

 private:
  uint32_t w_, h_;
};

// A resource that tells a shared set when it is destroyed.
class TrackedResource : public ZNResource {
 public:
  TrackedResource(ZNResourceClass c, std::set<std::string>* alive, std::string name)
      : class_(c), alive_(alive), name_(std::move(name)) {
    alive_->insert(name_);
  }
  ~TrackedResource() override { alive_->erase(name_); }
  ZNResourceClass GetResourceType() const override { return class_; }

 private:
  ZNResourceClass class_;
  std::set<std::string>* alive_;
  std::string name_;
};

// Loads sounds and textures whose files exist: textures of texture_w x texture_h, sounds as
// tracked resources. Counts the loads and knows which are alive.
class FakeLoader : public IResourceLoader {
 public:
  ZNResource* LoadResource(const char* name, ZNResourceClass res_class, FileSystem* fs) override;

  int loads = 0;
  uint32_t texture_w = 256, texture_h = 128;
  std::set<std::string> alive;  // sounds only
};

// A fresh process-wide manager over the files of a scratch folder of its own (the working
// directory while the test runs), with the fake loaders and a minimal fallback set.
class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Init, after the test has written its files.
  void InitManager();

  ResourceManager& mgr() { return ResourceManager::GetInstance(); }

  FileSystemOS fs;
  FakeLoader loader;
  std::optional<CaseDirectory> dir;
};

}  // namespace Zarnith

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "engine/resource/resource.h"
#include "tests/tools/levelc/game_types.h"
#include "tools/levelc/levelcheck.h"

namespace Zarnith {
namespace {

// A source of one object per name, each naming it in the field of the type.
Json::Value NamesSource(const std::vector<std::pair<int, std::string>>& fields, const std::vector<std::string>& names) {
  Json::Value src;
  src["layers"][0]["name"] = "play";
  for (size_t i = 0; i < names.size(); ++i) {
    Json::Value obj;
    obj["id"] = fields[i].first;
    obj["fields"][fields[i].second] = names[i];
    src["layers"][0]["objects"].append(obj);
  }
  return src;
}

std::string Where(size_t i, int id, const std::string& field) {
  return "t.json: layer \"play\", object " + std::to_string(i) + " (type " + std::to_string(id) + "), field \"" +
         field + "\": ";
}

// Told where the game's data is, the compiler wants a file that loads as the field's kind of
// resource: a file of every kind (the small stand-ins the data build makes) in a field of every
// resource class the types use.
TEST(Resources, EachFieldTakesAFileOfItsKind) {
  const struct {
    const char* name;
    const char* kind;
  } files[] = {
      {"internaldata/fallback/tex.png", "a picture"},   {"internaldata/fallback/mesh.znm", "a mesh"},
      {"internaldata/fallback/amesh.zna", "an animated mesh"}, {"internaldata/fallback/font.xml", "a font"},
      {"internaldata/fallback/sample.wav", "a sound"},  {"internaldata/fallback/stream.ogg", "a sound"},
  };
  const std::map<uint32_t, const char*> needs = {
      {ZNRESCLASS_SOUND_SAMPLE, "a sound"}, {ZNRESCLASS_SOUND_STREAM, "a sound"},
      {ZNRESCLASS_TEXTURE, "a picture"},    {ZNRESCLASS_FONT, "a font"},
      {ZNRESCLASS_MESH, "a mesh"},          {ZNRESCLASS_ANIMMESH, "an animated mesh"},
  };
  // One field of each class, from the registered types.
  std::map<uint32_t, std::pair<int, std::string>> field_of;
  for (const auto& entry : GameTypes().All())
    for (const FieldDescr& f : *entry.second.fields)
      if (f.type == kFieldResource && !f.dynamic) field_of.emplace(f.flags, std::make_pair(entry.first, f.name));
  for (const auto& need : needs) ASSERT_TRUE(field_of.count(need.first)) << "no field of class " << need.first;

  std::vector<std::pair<int, std::string>> fields;
  std::vector<std::string> names, expected;
  for (const auto& need : needs) {
    for (const auto& file : files) {
      const auto& field = field_of[need.first];
      const std::string kind = file.kind, needed = need.second;
      // The engine draws an animated mesh as a mesh well enough.
      const bool fits = kind == needed || (kind == "an animated mesh" && needed == "a mesh");
      if (!fits)
        expected.push_back(Where(names.size(), field.first, field.second) + "\"" + file.name + "\" is " + kind +
                           ", not " + needed);
      fields.push_back(field);
      names.push_back(file.name);
    }
  }
  fields.push_back(field_of[ZNRESCLASS_TEXTURE]);
  names.push_back("data/resources.txt");
  expected.push_back(Where(names.size() - 1, fields.back().first, fields.back().second) +
                     "\"data/resources.txt\" is not a picture, nor any other kind of file the engine loads");
  EXPECT_EQ(LevelChecker(GameTypes(), ZN_TEST_BINARY_DIR).Check(NamesSource(fields, names), "t.json"), expected);
}

// The package knows a file by one name: "./" and doubled separators are refused, with the
// name to write instead, with or without the data folder.
TEST(Resources, NamesAreWrittenPlainly) {
  const struct {
    const char* name;
    const char* plain;  // null when the name is plain
  } cases[] = {
      {"./data/textures/hexboard.png", "data/textures/hexboard.png"},
      {"data//textures/hexboard.png", "data/textures/hexboard.png"},
      {"data/./textures/hexboard.png", "data/textures/hexboard.png"},
      {"$./data/textures/hexboard.png", "$data/textures/hexboard.png"},
      {"data/textures/hexboard.png/", "data/textures/hexboard.png"},
      {"data/textures/hexboard.png", nullptr},
      {"$data/textures/hexboard.png", nullptr},
  };
  const int id = GameTypes().Find(500) ? 500 : 0;
  ASSERT_NE(id, 0);
  for (const std::string& root : {std::string(), std::string(ZN_TEST_BINARY_DIR)}) {
    std::vector<std::pair<int, std::string>> fields;
    std::vector<std::string> names, expected;
    for (const auto& c : cases) {
      if (c.plain)
        expected.push_back(Where(names.size(), id, "tex_id") + "\"" + c.name +
                           "\" is not written plainly: the game's data knows it as \"" + c.plain + "\"");
      fields.emplace_back(id, "tex_id");
      names.push_back(c.name);
    }
    EXPECT_EQ(LevelChecker(GameTypes(), root).Check(NamesSource(fields, names), "t.json"), expected) << root;
  }
}

}  // namespace
}  // namespace Zarnith

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "tests/tools/levelc/game_types.h"

namespace Zarnith {
namespace {

// The first number with a fraction or an exponent in the value, depth first; null for none.
Json::Value* FirstReal(Json::Value& v) {
  if (v.type() == Json::realValue) return &v;
  if (v.isArray() || v.isObject())
    for (Json::Value& item : v)
      if (Json::Value* found = FirstReal(item)) return found;
  return nullptr;
}

// One object of a field that holds numbers, its first number given a value the engine cannot
// use.
struct Bad {
  const ObjectTypeDesc* type;
  const FieldDescr* field;
  Json::Value given;
  bool beyond;  // a finite number that a float cannot hold
};

// Every type, every field that holds numbers, each of NaN, an infinity and a number beyond a
// float put in place of the first number of its default (of two nodes, for node lists).
std::vector<Bad> BadNumbers() {
  Json::Value two_nodes;
  EXPECT_TRUE(JsonFromText(R"([{"p": {"x": 0.5, "y": 0}, "r": 0}, {"p": {"x": 4, "y": 1}, "r": 0}])", two_nodes));
  const double kNaN = std::numeric_limits<double>::quiet_NaN();
  const double kInf = std::numeric_limits<double>::infinity();
  std::vector<Bad> out;
  for (const auto& entry : GameTypes().All()) {
    for (const FieldDescr& f : *entry.second.fields) {
      if (f.dynamic || !f.finite) continue;
      const Json::Value base = f.type == kFieldPolylineNodes ? two_nodes : f.canonical(f.initval);
      for (double number : {kNaN, -kInf, 1e39}) {
        Bad b{&entry.second, &f, base, number == 1e39};
        Json::Value* at = FirstReal(b.given);
        if (!at) break;
        *at = number;
        out.push_back(b);
      }
    }
  }
  return out;
}

// One object per case, named "o<index>". With `nodes`, every node list that is not the case's
// field has them, and each type has one more object without the case's field, "ref<id>", to
// show what its fields come to by default.
Json::Value Source(const std::vector<Bad>& bad, const Json::Value& nodes = Json::Value()) {
  Json::Value src;
  src["layers"][0]["name"] = "play";
  Json::Value& objects = src["layers"][0]["objects"] = Json::Value(Json::arrayValue);
  auto add = [&](const ObjectTypeDesc& type, const std::string& name, const FieldDescr* field, const Json::Value& v) {
    Json::Value fields(Json::objectValue);
    for (const FieldDescr& f : *type.fields)
      if (!nodes.isNull() && !f.dynamic && f.type == kFieldPolylineNodes) fields[f.name] = nodes;
    fields["name"] = name;
    if (field) fields[field->name] = v;
    Json::Value obj;
    obj["id"] = type.id;
    obj["fields"] = fields;
    objects.append(obj);
  };
  for (size_t i = 0; i < bad.size(); ++i) add(*bad[i].type, "o" + std::to_string(i), bad[i].field, bad[i].given);
  if (!nodes.isNull())
    for (const auto& entry : GameTypes().All()) add(entry.second, "ref" + std::to_string(entry.first), nullptr, Json::Value());
  return src;
}

bool EndsWith(const std::string& s, const std::string& end) {
  return s.size() >= end.size() && s.compare(s.size() - end.size(), end.size(), end) == 0;
}

// The compiler refuses each with one line naming the layer, the object and the field.
TEST(Numbers, TheCompilerRefusesWhatIsNotFiniteInEveryField) {
  const std::vector<Bad> bad = BadNumbers();
  ASSERT_GT(bad.size(), 200u);
  std::vector<std::string> lines = LevelChecker(GameTypes()).Check(Source(bad), "t.json");
  ASSERT_EQ(lines.size(), bad.size());
  for (size_t i = 0; i < bad.size(); ++i) {
    const Bad& b = bad[i];
    const std::string prefix = "t.json: layer \"play\", object \"o" + std::to_string(i) + "\" (type " +
                               std::to_string(b.type->id) + "), field \"" + b.field->name + "\": ";
    EXPECT_EQ(lines[i].rfind(prefix, 0), 0u) << lines[i] << "\nwanted " << prefix;
    const std::string why = b.beyond ? "a number beyond a float's range (about ±3.4e38)"
                            : b.field->type == kFieldFloat ? "is not a finite number"
                                                           : "holds a number that is not finite";
    EXPECT_TRUE(EndsWith(lines[i], why)) << lines[i];
  }
}

// The engine, given the same objects without the compiler, loads each with the field at its
// default and tells it in one line.
TEST(Numbers, TheEngineKeepsTheDefaultOfWhatIsNotFinite) {
  ProgramObjects program;
  const std::vector<Bad> bad = BadNumbers();
  Json::Value two_nodes;
  ASSERT_TRUE(JsonFromText(R"([{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 4, "y": 1}, "r": 0}])", two_nodes));
  // Polylines need nodes to load at all.
  std::string said;
  std::unique_ptr<Level> level = program.Load(Source(bad, two_nodes), &said);
  ASSERT_TRUE(level) << said;
  for (size_t i = 0; i < bad.size(); ++i) {
    const Bad& b = bad[i];
    const std::string name = "o" + std::to_string(i);
    const std::string told = b.type->class_name + " \"" + name + "\": field " + b.field->name + " is not finite (";
    const size_t at = said.find(told);
    EXPECT_NE(at, std::string::npos) << told;
    EXPECT_EQ(said.find(told, at + 1), std::string::npos) << "told twice: " << told;
    const std::string ref_name = "ref" + std::to_string(b.type->id);
    GameObject* go = level->HasNamedObject(name.c_str()) ? level->GetNamedObject(name.c_str()) : nullptr;
    GameObject* ref = level->HasNamedObject(ref_name.c_str()) ? level->GetNamedObject(ref_name.c_str()) : nullptr;
    // A node list's default has no node, with which no polyline loads.
    if (b.field->type == kFieldPolylineNodes && !go) continue;
    ASSERT_TRUE(go && ref) << name << " " << b.type->class_name << "." << b.field->name;
    EXPECT_EQ(go->GetFieldByName(b.field->name), ref->GetFieldByName(b.field->name))
        << b.type->class_name << "." << b.field->name;
  }
}

}  // namespace
}  // namespace Zarnith

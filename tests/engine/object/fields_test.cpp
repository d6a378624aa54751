/*
 * Exercises the reflected fields of game objects, mostly through JSON. Describe registers a type's
 * fields once, in call order, in metadata kept by type id; assigning, loading, saving and
 * translating then work from those descriptors, so each test class needs an id of its own. Several
 * tests run a fast path beside a plain reference and demand the same result, including what a
 * refused value leaves half written. The later parts check how a field finds its owner inside a
 * larger object, how JSON members are matched to fields, and how resource fields count their users
 * through a replaceable catalog.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <random>
#include <vector>

#include "engine/object/gameobject.h"
#include "engine/resource/resource.h"
#include "engine/util/uvquad.h"
#include "tests/engine/object/test_objects.h"

namespace Zarnith {
namespace {

using testobj::Sample;

using testobj::Parse;

// jsoncpp tells 1, 1u and 1.0 apart; documents do not.
bool SameJson(const Json::Value& a, const Json::Value& b) {
  // A double holds each 32-bit integer exactly, so 4294967295 cannot pass for a neighbouring value
  // here.
  if (a.isNumeric() && b.isNumeric()) return a.asDouble() == b.asDouble();
  // Must follow the numeric test: 1 and 1.0 differ in type and would be refused here.
  if (a.type() != b.type() || a.size() != b.size()) return false;
  if (a.isArray()) {
    for (Json::ArrayIndex i = 0; i < a.size(); ++i)
      if (!SameJson(a[i], b[i])) return false;
    return true;
  }
  if (a.isObject()) {
    // The sizes are already equal, so finding each name of a in b is enough; b cannot have an
    // extra one.
    for (const std::string& key : a.getMemberNames())
      if (!b.isMember(key) || !SameJson(a[key], b[key])) return false;
    return true;
  }
  return a == b;
}

// Holds the list, spline and quad fields that Sample lacks. Tests reach its descriptors by
// position: name and style come first from the base, nodes is at index 2 and rail is last, so the
// order of the AddField calls must stay.
class NodeHolder : public GameObject {
 public:
  static constexpr int kTypeId = 9003;
  int GetId() override { return kTypeId; }
  bool Describe() override {
    // The base returns false once the type has been described, which keeps a second object from
    // adding the same fields again.
    if (!GameObject::Describe()) return false;
    AddField("nodes", &NodeHolder::nodes, false, Json::Value(Json::arrayValue), kFieldTranslatable);
    AddField("path", &NodeHolder::path, false, std::vector<znVector2>{}, kFieldTranslatable);
    AddField("spot3", &NodeHolder::spot3, false, znVector3(1, 2, 3), kFieldTranslatable);
    AddFieldF("uv", &NodeHolder::uv, 0, false);
    // Takes no default value here; the descriptor's initval comes out as a spline with both ends
    // at 0, 0.
    AddFieldF("rail", &NodeHolder::rail, kFieldTranslatable, false);
    return true;
  }
  // Declared first but described last: the descriptor list follows the AddField calls, not the
  // order of the members.
  LinearSpline rail;
  std::vector<gePolylineNode> nodes;
  std::vector<znVector2> path;
  znVector3 spot3;
  UVQuad uv;
};

// Each row is a field, a JSON value and whether the assignment must succeed. The integer rows sit
// on the edges of their types: mask takes 4294967295 but not 4294967296, count refuses 3000000000
// because an int ends at 2147483647, and shade stops at 255. A whole number written as 2.0 fits an
// integer field, 1.5 does not, and strings and booleans are never turned into numbers.
TEST(FieldReflection, AssignAcceptsOnlyFittingValues) {
  struct Case {
    const char* field;
    const char* json;
    bool accepted;
  };
  const Case cases[] = {
      {"flag", "true", true},         {"flag", "3", false},         {"flag", "\"true\"", false},
      {"mask", "7", true},            {"mask", "1.5", false},       {"mask", "-1", false},
      {"mask", "4294967295", true},   {"mask", "4294967296", false}, {"count", "-3", true},
      {"count", "2.0", true},         {"count", "1.5", false},      {"count", "3000000000", false},
      {"speed", "7", true},           {"speed", "-0.25", true},     {"speed", "\"7\"", false},
      {"speed", "true", false},       {"label", "\"x\"", true},     {"label", "1", false},
      {"name", "\"n\"", true},        {"name", "null", false},      {"tint", "4278255360", true},
      {"tint", "-1", false},          {"tint", "0.5", false},       {"mood", "2", true},
      {"mood", "\"angry\"", false},   {"spot", R"({"x": 1, "y": 2})", true},
      {"spot", "[1, 2]", false},      {"spot", R"({"y": 2})", false},
      {"shade", "255", true},         {"shade", "256", false},      {"shade", "-1", false},
  };
  // One object serves all rows, since only the returned verdict is compared and not the value left
  // behind.
  Sample s;
  for (const Case& c : cases)
    EXPECT_EQ(s.AssignField(c.field, Parse(c.json)), c.accepted) << c.field << " = " << c.json;
}

// Assigning and reading back must give the same JSON, apart from the way a number is written. The
// values are exact in a float (0.5, 1.5, -2), so no rounding can blur the comparison.
TEST(FieldReflection, ValuesComeBackInTheirJsonForm) {
  struct Case {
    const char* field;
    const char* json;
  };
  const Case cases[] = {
      {"flag", "true"}, {"mask", "4294967295"}, {"count", "-3"}, {"speed", "0.5"},
      {"tint", "4278255360"}, {"mood", "2"}, {"spot", R"({"x": 1.5, "y": -2})"},
      {"label", "\"x y\""},
  };
  Sample s;
  for (const Case& c : cases) {
    // Stops the test on a refusal, because the value read back would then be an older one.
    ASSERT_TRUE(s.AssignField(c.field, Parse(c.json))) << c.field;
    EXPECT_TRUE(SameJson(s.GetFieldByName(c.field), Parse(c.json))) << c.field;
  }
  // The tint assigned above, 4278255360, is 0xFF00FF00, which has to arrive as these four
  // components.
  EXPECT_EQ(s.tint, VIColor(0, 255, 0, 255));
  // An unknown name is an ordinary failure: reading gives null and assigning gives false.
  EXPECT_TRUE(s.GetFieldByName("missing").isNull());
  EXPECT_FALSE(s.AssignField("missing", 1));
}

// A refused vector is not rolled back. With y bad, x has already been written, so the spot becomes
// 4, 0; with x bad, reading stops there and the good y of 9 is never stored.
TEST(FieldReflection, VectorReadsXBeforeY) {
  Sample s;
  s.spot = {0, 0};
  EXPECT_FALSE(s.AssignField("spot", Parse(R"({"x": 4, "y": "a"})")));
  EXPECT_EQ(s.spot, znVector2(4, 0));
  EXPECT_FALSE(s.AssignField("spot", Parse(R"({"x": "b", "y": 9})")));
  EXPECT_EQ(s.spot, znVector2(4, 0));
}

// Node lists are assigned in place, element by element, so a failure part way keeps what was
// written before it. The steps build on each other: each expectation depends on the nodes left by
// the assignment before.
TEST(FieldReflection, PolylineNodeList) {
  NodeHolder h;
  const char* nodes = R"([{"p": {"x": 1, "y": 2}, "r": 0.5}, {"p": {"x": 3, "y": 4}, "r": 0}])";
  ASSERT_TRUE(h.AssignField("nodes", Parse(nodes)));
  ASSERT_EQ(h.nodes.size(), 2u);
  EXPECT_EQ(h.nodes[1].x, 3);
  EXPECT_EQ(h.nodes[0].r, 0.5f);
  EXPECT_TRUE(SameJson(h.GetFieldByName("nodes"), Parse(nodes)));
  EXPECT_FALSE(h.AssignField("nodes", Parse(R"({"p": {"x": 1, "y": 2}})")));
  EXPECT_EQ(h.nodes.size(), 2u);  // a non-array changes nothing
  // The first node is complete and is stored, raising its r from 0.5 to 1; the second has no p and
  // makes the whole assignment fail.
  EXPECT_FALSE(h.AssignField("nodes", Parse(R"([{"p": {"x": 1, "y": 2}, "r": 1}, {"r": 1}])")));
  EXPECT_EQ(h.nodes[0].r, 1.0f);
  // The second point keeps its good x; its y and radius stay as they were.
  EXPECT_FALSE(h.AssignField("nodes", Parse(R"([{"p": {"x": 1, "y": 2}, "r": 1}, {"p": {"x": 7}, "r": 2}])")));
  EXPECT_EQ(h.nodes[1].x, 7);
  EXPECT_EQ(h.nodes[1].y, 4);
  EXPECT_EQ(h.nodes[1].r, 0);
  EXPECT_TRUE(h.AssignField("nodes", Parse("[]")));
  EXPECT_TRUE(h.nodes.empty());
  // The front descriptor is the inherited name field, and nodes follows name and style at index 2.
  EXPECT_EQ(GetObjectFields(NodeHolder::kTypeId)->front().type, 10u);
  EXPECT_EQ((*GetObjectFields(NodeHolder::kTypeId))[2].type, uint32_t{kFieldPolylineNodes});
}

// A number that is not finite, or beyond what a float holds, leaves the field at its default
// and is told in one line; the object still loads. Lists and records are checked throughout.
// Points and node lists are read by walking their members; asking for each by name is the
// reference.
TEST(FieldReflection, PointsAndNodesReadAsAskingForEachMember) {
  using Nodes = FieldType<std::vector<gePolylineNode>>;
  using Point = FieldType<znVector2>;
  const Json::Value node = Parse(R"({"p": {"x": 1, "y": 2}, "r": 0.5})");
  // jsoncpp stores an array as a map from index to value and takes its size from the highest
  // index. These two arrays therefore have sizes 4 and 3 with holes in them, which a walk over the
  // stored items steps across while access by index meets null.
  Json::Value late(Json::arrayValue), gap(Json::arrayValue);
  late[3] = node;  // nothing at 0..2
  gap[0] = node;
  gap[2] = node;
  // The rows cover members in another order, extra members with similar names, missing ones, wrong
  // types, a bad item between good ones, and values that are not lists at all.
  const Json::Value cases[] = {
      Parse("[]"),
      Parse(R"([{"p": {"x": 1, "y": 2}, "r": 0.5}, {"p": {"y": 4, "x": 3}, "r": 1}])"),
      Parse(R"([{"r": 1, "p": {"x": 1, "y": 2}, "q": 3, "a": 0, "P": 1, "pp": 2}])"),
      Parse(R"([{"p": {"x": 1, "y": 2, "xx": 5, "": 1, "Y": 0}, "r": 0}])"),
      Parse(R"([{"p": {"x": 1}, "r": 1}])"),
      Parse(R"([{"p": {"y": 1}, "r": 1}])"),
      Parse(R"([{"p": {"x": 1, "y": 2}}])"),
      Parse(R"([{"r": 2}])"),
      Parse(R"([{"p": [1, 2], "r": 1}])"),
      Parse(R"([{"p": {"x": "1", "y": 2}, "r": 1}])"),
      Parse(R"([{"p": {"x": 1, "y": null}, "r": 1}])"),
      Parse(R"([{"p": {"x": 1, "y": 2}, "r": true}])"),
      Parse(R"([{"p": {"x": 1, "y": 2}, "r": 0}, 1, {"p": {"x": 1, "y": 2}, "r": 0}])"),
      Parse(R"([{}, {"p": {}}])"),
      node,
      Parse("null"),
      Parse("5"),
      late,
      gap,
  };
  for (const Json::Value& v : cases) {
    SCOPED_TRACE(JsonToText(v));
    // Both lists start with the same two odd nodes, so an element or member left untouched shows
    // as 9. The comparison covers partial writes after a failure as well as the returned verdict.
    std::vector<gePolylineNode> walked(2, gePolylineNode{9, 9, 9}), asked = walked;
    EXPECT_EQ(Nodes::Assign(walked, v), Nodes::AssignPlain(asked, v));
    // Has to stop the test on a mismatch, since the loop below indexes both lists by the size of
    // one.
    ASSERT_EQ(walked.size(), asked.size());
    for (size_t i = 0; i < walked.size(); ++i) {
      EXPECT_EQ(walked[i].x, asked[i].x) << i;
      EXPECT_EQ(walked[i].y, asked[i].y) << i;
      EXPECT_EQ(walked[i].r, asked[i].r) << i;
    }
    // The same inputs are reused for the point reader: the whole value, each item of a list and
    // each item's p.
    std::vector<Json::Value> points = {v};
    if (v.isArray())
      for (const Json::Value& item : v) {
        points.push_back(item);
        // The item is const, so a missing p yields null instead of being inserted, and null is one
        // more input worth trying.
        if (item.isObject()) points.push_back(item["p"]);
      }
    for (const Json::Value& p : points) {
      // Equal start values of 7 show whether both readers leave the same component alone.
      znVector2 a(7, 7), b(7, 7);
      EXPECT_EQ(Point::Assign(a, p), Point::AssignPlain(b, p)) << JsonToText(p);
      EXPECT_EQ(a, b) << JsonToText(p);
    }
  }
}

// Loads objects with NaN, infinities and numbers too large for a float. Each case gives the exact
// text expected on stderr, and the same text then decides which fields must hold their defaults.
TEST(FieldReflection, NumbersThatAreNotFiniteKeepTheDefault) {
  struct Case {
    const char* json;
    const char* told;
  };
  // 1e39 is a valid double but lies beyond the largest float, about 3.4e38, so it counts as not
  // finite. An object with a name is reported as Sample "s1", one without as plain Sample. In the
  // third row speed is reported before spot although the document has them the other way round.
  const Case sample_cases[] = {
      {R"({"speed": NaN})", "Sample: field speed is not finite (NaN); it keeps its default\n"},
      {R"({"name": "s1", "speed": 1e39})", "Sample \"s1\": field speed is not finite (1e+39); it keeps its default\n"},
      {R"({"spot": {"x": Infinity, "y": 5}, "speed": -1e300})",
       "Sample: field speed is not finite (-1e+300); it keeps its default\n"
       "Sample: field spot is not finite ({\"x\":Infinity,\"y\":5}); it keeps its default\n"},
      {R"({"speed": 3.4028234663852886e38, "spot": {"x": -3.4028234663852886e38, "y": 0}})", ""},  // a float's ends
  };
  // NodeHolder sets no type name, so its id is printed instead. A long value is cut to 37
  // characters plus three dots; the path value has 36 and is printed whole. One bad number inside
  // a list or record makes the entire field keep its default.
  const Case holder_cases[] = {
      {R"({"spot3": {"x": 0, "y": 0, "z": -Infinity}})",
       "id=9003: field spot3 is not finite ({\"x\":0,\"y\":0,\"z\":-Infinity}); it keeps its default\n"},
      {R"({"rail": {"a": {"x": 0, "y": 0}, "b": {"x": 1, "y": 1e99}}})",
       "id=9003: field rail is not finite ({\"a\":{\"x\":0,\"y\":0},\"b\":{\"x\":1,\"y\":1e+...); it keeps its default\n"},
      {R"({"nodes": [{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 1, "y": 0}, "r": NaN}]})",
       "id=9003: field nodes is not finite ([{\"p\":{\"x\":0,\"y\":0},\"r\":0},{\"p\":{\"x\":...); it keeps its default\n"},
      {R"({"path": [{"x": 0, "y": 0}, {"x": 0, "y": Infinity}]})",
       "id=9003: field path is not finite ([{\"x\":0,\"y\":0},{\"x\":0,\"y\":Infinity}]); it keeps its default\n"},
      {R"({"uv": {"p": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": NaN}, {"x": 0, "y": 1}]}})",
       "id=9003: field uv is not finite ({\"p\":[{\"x\":0,\"y\":0},{\"x\":1,\"y\":0},{\"x...); it keeps its default\n"},
  };
  // fresh supplies the defaults to compare with. The assertions inside return from this lambda
  // alone, so the remaining cases still run.
  auto check = [](GameObject& loaded, GameObject& fresh, const Case& c) {
    SCOPED_TRACE(c.json);
    // Loading fresh before the capture starts also gets the one-time describing message of the
    // type out of the way; it would otherwise land in the captured text.
    ASSERT_TRUE(fresh.Load("{}", false));
    testing::internal::CaptureStderr();
    ASSERT_TRUE(loaded.Load(c.json, false));
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.told);
    const Json::Value given = Parse(c.json);
    for (const std::string& field : given.getMemberNames()) {
      if (field == "name") continue;
      // The space after the name matters: without it a search for spot would also match a report
      // about spot3.
      const bool kept = std::string(c.told).find("field " + field + " ") != std::string::npos;
      EXPECT_TRUE(SameJson(loaded.GetFieldByName(field), kept ? fresh.GetFieldByName(field) : given[field]))
          << field;
    }
  };
  for (const Case& c : sample_cases) {
    Sample loaded, fresh;
    check(loaded, fresh, c);
  }
  for (const Case& c : holder_cases) {
    NodeHolder loaded, fresh;
    check(loaded, fresh, c);
  }
}

// A default made once is copied in: the member must end as assigning the default's JSON leaves
// it, whatever it held before.
TEST(FieldReflection, DefaultsMadeOnceAssignAsTheirJson) {
  // plain gets each default through its JSON form and made through assign_initval, starting from
  // the same held values. Afterwards both must save alike.
  auto check = [](GameObject& plain, GameObject& made, int type, const char* held, size_t expected) {
    SCOPED_TRACE(held);
    ASSERT_TRUE(plain.Load(held, true));
    ASSERT_TRUE(made.Load(held, true));
    // SaveJV with its second argument true leaves out fields at their defaults, so equal sizes
    // prove that each held value differs from its default. Otherwise an assignment that did
    // nothing could pass unnoticed.
    ASSERT_EQ(plain.SaveJV(true, true).size(), Parse(held).size());  // none held at its default
    size_t copied = 0;
    for (const FieldDescr& f : *GetObjectFields(type)) {
      // Fields with no ready-made default are skipped; the count checked after the loop keeps that
      // from hiding a field unexpectedly.
      if (!f.assign_initval) continue;
      ++copied;
      EXPECT_TRUE(f.assign(&plain, f.initval)) << f.name;
      EXPECT_TRUE(f.assign_initval(&made)) << f.name;
    }
    EXPECT_EQ(copied, expected);
    EXPECT_EQ(plain.SaveJV(true, false), made.SaveJV(true, false));
  };
  {
    Sample plain, made;
    // Loaded with dynamic fields included, so hp is held at 4 as well and all 13 members take
    // part.
    check(plain, made, Sample::kTypeId,
          R"({"name": "held", "style": "s", "count": 7, "speed": 0.5, "mask": 9, "flag": true,
              "label": "held", "spot": {"x": 4, "y": 5}, "far": {"x": -1, "y": 2},
              "tint": 4278190335, "mood": 2, "hp": 4, "shade": 200})",
          13);
  }
  {
    NodeHolder plain, made;
    // The document holds four fields, yet six are copied: the inherited name and style have
    // ready-made defaults too.
    check(plain, made, NodeHolder::kTypeId,
          R"({"nodes": [{"p": {"x": 1, "y": 1}, "r": 0.5}], "path": [{"x": 0, "y": 0}],
              "spot3": {"x": 4, "y": 5, "z": 6},
              "uv": {"p": [{"x": 0, "y": 0}, {"x": 1, "y": 0}, {"x": 1, "y": 3}, {"x": 0, "y": 1}]}})",
          6);  // all but the spline
  }
}

// Translation goes through the descriptors flagged translatable and shifts x and y alone: a node's
// radius and the z of spot3 stay. spot3 starts from its default 1, 2, 3 and moves by 2, 3 to 3, 5,
// 3.
TEST(FieldReflection, TranslateMovesOnlyTranslatablePositions) {
  NodeHolder h;
  ASSERT_TRUE(h.Load(R"({"path": [{"x": 0, "y": 0}, {"x": 1, "y": 1}],
                         "nodes": [{"p": {"x": 1, "y": 1}, "r": 0.5}]})", false));
  h.Translate({2, 3});
  EXPECT_EQ(h.path[1], znVector2(3, 4));
  EXPECT_EQ(h.nodes[0].x, 3);
  EXPECT_EQ(h.nodes[0].y, 4);
  EXPECT_EQ(h.nodes[0].r, 0.5f);
  EXPECT_EQ(h.spot3, znVector3(3, 5, 3));
  // rail was not in the document, so both ends move from the default 0, 0.
  EXPECT_EQ(h.rail.a, znVector2(2, 3));
  EXPECT_EQ(h.rail.b, znVector2(2, 3));
  const FieldDescr& rail = GetObjectFields(NodeHolder::kTypeId)->back();
  EXPECT_EQ(rail.type, uint32_t{kFieldSpline});
  EXPECT_TRUE(SameJson(rail.initval, Parse(R"({"a": {"x": 0, "y": 0}, "b": {"x": 0, "y": 0}})")));

  Sample s;
  ASSERT_TRUE(s.Load("{}", false));
  // Taken after Load, which runs InitStatic itself, so that the last check counts the one further
  // call made by Translate.
  int inits = s.init_static_calls;
  s.Translate({1, 1});
  EXPECT_EQ(s.spot, znVector2(2, 3));
  EXPECT_EQ(s.far_spot, znVector2(5, 5));  // flags 0: no translate accessor
  EXPECT_EQ(s.init_static_calls, inits + 1);
}

TEST(FieldReflection, ObjectDescription) {
  EXPECT_TRUE(GetObjectDescription(123456).isNull());
  // The temporary is gone after this statement, but the description belongs to the type id and
  // outlives it.
  testobj::Box().Describe();
  Json::Value d = GetObjectDescription(testobj::Box::kTypeId);
  const char* names[] = {"name", "style", "pos", "z"};
  // The type codes as they appear in the description, in step with the names above; the inherited
  // name and style come before the fields of Box.
  const int types[] = {10, 7, 3, 1};
  ASSERT_EQ(d["fields"].size(), 4u);
  for (Json::ArrayIndex i = 0; i < 4; ++i) {
    EXPECT_EQ(d["fields"][i]["name"].asString(), names[i]);
    EXPECT_EQ(d["fields"][i]["type"].asInt(), types[i]);
  }
  EXPECT_EQ(d["fields"][2]["flags"].asUInt(), 1u);
  EXPECT_TRUE(SameJson(d["fields"][2]["initval"], Parse(R"({"x": 0, "y": 0})")));
  EXPECT_FALSE(d["fields"][3]["dynamic"].asBool());
  // Box never calls SetName, so the description carries an empty name rather than lacking the
  // member.
  EXPECT_EQ(d["name"].asString(), "");
}

// A derived type may change inherited defaults and attach metadata after the base has added its
// fields. Unknown field names are reported and skipped without failing Describe.
TEST(FieldReflection, DescribingPrintsOnceAndDefaultsCanBeChanged) {
  class Tuned : public Sample {
   public:
    int GetId() override { return 9004; }
    bool Describe() override {
      // Has to come first: the calls below look fields up by name and would find none. On a later
      // call it returns false, so the two not found lines are printed once.
      if (!Sample::Describe()) return false;
      SetName("Tuned");
      FieldDefVal("count", 8);
      FieldDefVal("speed", 3);  // an integer default of a float field
      FieldDefVal("spot", znVector2(7, 7));
      FieldDefVal("absent", 1);
      SetFieldMetaData("count", "range 0..9");
      SetFieldMetaData("absent", "x");
      return true;
    }
  };
  testing::internal::CaptureStderr();
  Tuned t;
  ASSERT_TRUE(t.Load("{}", false));
  // A second object of the same type adds nothing to the captured text.
  Tuned().Describe();
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Describing object id=9004\n"
            "FieldDefVal: field not found: absent\n"
            "SetFieldMetaData: field not found: absent\n");
  EXPECT_EQ(t.count, 8);
  EXPECT_EQ(t.speed, 3.0f);
  EXPECT_EQ(t.spot, znVector2(7, 7));
  // Defaults are compared in the field's own form, so 3 and 3.0 are the same default.
  EXPECT_EQ(t.SaveJV(false, true), Json::Value(Json::objectValue));
  Json::Value d = GetObjectDescription(9004);
  EXPECT_EQ(d["name"].asString(), "Tuned");
  // Index 2 is count, after name and style.
  EXPECT_EQ(d["fields"][2]["metadata"].asString(), "range 0..9");
  EXPECT_EQ(d["fields"][2]["initval"].asInt(), 8);

  testing::internal::CaptureStderr();
  GameObject::ClearMetadata(9004);
  // Clearing a type that is no longer described is silent, hence the single line expected below.
  GameObject::ClearMetadata(9004);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Cleared metadata for id=9004\n");
  EXPECT_TRUE(GetObjectDescription(9004).isNull());
}

// The name alone decides: the second field is another member of another type and still stops the
// program. The death test runs in a child process, so id 9005 stays undescribed in this one.
TEST(FieldReflectionDeathTest, RepeatedFieldNameIsRefused) {
  struct Twice : GameObject {
    int GetId() override { return 9005; }
    bool Describe() override {
      if (!GameObject::Describe()) return false;
      AddField("a", &Twice::a, false, 0);
      AddField("a", &Twice::b, false, 0.0f);
      return true;
    }
    int a = 0;
    float b = 0;
  };
  EXPECT_DEATH(Twice().Describe(), "Field a declared twice");
}

TEST(FieldReflectionDeathTest, AccessorOnAnotherClassStops) {
  Sample s;
  // The descriptor list exists only after Describe, and the lines below index into it.
  s.Describe();
  testobj::Box b;
  // This descriptor reads a member of Sample. Applied to a Box, its accessor must stop at the
  // failed cast instead of reading memory of the wrong class.
  const FieldDescr& count = (*GetObjectFields(Sample::kTypeId))[2];
  EXPECT_DEATH(count.get(&b), "tmp");
  EXPECT_DEATH(s.AssignFieldRS(&count, nullptr), "no loader available");
}

// ---- the part of an object a field belongs to ------------------------------------------------

struct Padding {
  virtual ~Padding() = default;
  int pad[3] = {};
};
// The class whose place is searched for; the address of own shows whether the right part was
// found.
struct Owner : GONonVisual {
  int GetId() override { return 9010; }
  int own = 0;
};
// The Owner part away from the start of the object, and other types around it.
template <int N>
struct Later : Padding, Owner {
  // The length differs with N, but what counts is that each N is a distinct type with its own cast
  // result.
  int more[N] = {};
};
struct Shared : virtual Padding, Owner {};
// Shares the GONonVisual base but has no Owner part, so one lookup on it succeeds and the other
// must stop.
struct Stranger : GONonVisual {
  int GetId() override { return 9011; }
};

// FieldOwner must agree with the plain cast for each object, whichever types were asked about
// before. Twelve objects of eleven types are visited three times, with Owner both first and last.
TEST(FieldOwner, FindsWhatTheCastFinds) {
  std::vector<std::unique_ptr<GameObject>> objects;
  objects.emplace_back(new Owner);
  objects.emplace_back(new Shared);
  objects.emplace_back(new Later<1>);
  objects.emplace_back(new Later<2>);
  objects.emplace_back(new Later<3>);
  objects.emplace_back(new Later<4>);
  objects.emplace_back(new Later<5>);
  objects.emplace_back(new Later<6>);
  objects.emplace_back(new Later<7>);
  objects.emplace_back(new Later<8>);
  objects.emplace_back(new Later<9>);
  objects.emplace_back(new Owner);
  // More types than are kept, in turn and back again, so that kept places are also replaced.
  for (int round = 0; round < 3; ++round)
    for (size_t i = 0; i < objects.size(); ++i) {
      // The middle round runs backwards, from index 11 down to 0, so types seen last are asked for
      // again first.
      GameObject* go = objects[round == 1 ? objects.size() - 1 - i : i].get();
      EXPECT_EQ(FieldOwner<Owner>(go), FieldOwnerPlain<Owner>(go)) << round << " " << i;
      EXPECT_EQ(FieldOwner<GONonVisual>(go), FieldOwnerPlain<GONonVisual>(go)) << round << " " << i;
      // Compares with dynamic_cast directly, so a mistake shared by both lookups would still show.
      EXPECT_EQ(&FieldOwner<Owner>(go)->own, &dynamic_cast<Owner*>(go)->own);
    }
  Stranger stranger;
  EXPECT_EQ(FieldOwner<GONonVisual>(&stranger), static_cast<GONonVisual*>(&stranger));
  EXPECT_DEATH(FieldOwner<Owner>(&stranger), "tmp");
  EXPECT_DEATH(FieldOwner<Owner>(nullptr), "tmp");
}

// ---- each field's member -----------------------------------------------------------------------

// A type whose fields the test names.
struct Named : GameObject {
  explicit Named(int type) : type(type) {}
  int GetId() override { return type; }
  int type;
  int x = 0;
};

// Draws random field lists and random documents and compares one walk over the members with a
// lookup for each field. Fields without a member and members without a field both turn up.
TEST(FieldMembers, OneWalkFindsWhatAskingForEachFinds) {
  // Picked to upset an ordered comparison: the empty name, prefixes such as a, ab and abc, letters
  // differing in case, bytes above 0x7f, and a name with a zero byte inside, which needs its
  // explicit length of 3.
  const std::vector<std::string> names = {"",     "a",    "A",     "ab",         "abc",
                                          "b",    "ba",   "\x7f", "\xc3\xa9", std::string("a\0b", 3),
                                          "name", "names", "nodes", "z"};
  // The fixed seed makes a failing trial number repeatable on the same library.
  std::mt19937 rng(7);
  for (int trial = 0; trial < 300; ++trial) {
    const int type = 9100 + trial;
    Named go(type);
    std::vector<std::string> order = names;
    std::shuffle(order.begin(), order.end(), rng);
    // Gives 0 to 14 fields, so an empty list and the full set of names are both possible.
    const size_t field_count = rng() % (names.size() + 1);
    // All fields share the member x, because only their names matter to the search.
    for (size_t i = 0; i < field_count; ++i) go.AddField(order[i], &Named::x, false, 0);
    const FieldList& fields = go_metadata[type];
    Json::Value json(Json::objectValue);
    for (const std::string& name : names)
      if (rng() % 2) json[name] = Json::Value(int(rng() % 100));
    // The pointers start as null. Comparing them asks for the very same element of the document,
    // not merely an equal value.
    std::vector<const Json::Value*> walked(fields.size()), asked(fields.size());
    FindFieldMembers(fields, json, walked.data());
    FindFieldMembersPlain(fields, json, asked.data());
    EXPECT_EQ(walked, asked) << trial;
    // Ends the life of the list that fields refers to, so it must come last. Without it the ids
    // 9100 to 9399 would stay described for later tests.
    go_metadata.erase(type);
  }
}

// ---- resources -----------------------------------------------------------------------------

class FakeCatalog : public IResourceCatalog {
 public:
  uint32_t GetResId(const char* name, uint32_t res_class) override {
    for (uint32_t i = 0; i < names.size(); ++i)
      if (names[i] == name && classes[i] == res_class) return i;
    return kGONoResource;
  }
  std::string GetResName(uint32_t id) override { return names.at(id); }
  void AddUser(uint32_t id) override { ++users[id]; }
  void RemoveUser(uint32_t id) override {
    // A release without a matching use fails the test instead of letting the count go below zero.
    EXPECT_GT(users[id], 0) << id;
    --users[id];
  }

  std::vector<std::string> names = {"tex.png", "tex.png", "font.xml"};
  std::vector<uint32_t> classes = {2, 4, 3};
  std::map<uint32_t, int> users;
};

// For resource fields the last argument of AddField is the resource class, not flags: 2 for tex
// and 4 for mesh.
class Textured : public GameObject {
 public:
  int GetId() override { return 9006; }
  bool Describe() override {
    if (!GameObject::Describe()) return false;
    AddField("tex", &Textured::tex, false, "", 2);
    AddField("mesh", &Textured::mesh, false, "", 4);
    return true;
  }
  GOResource tex, mesh;
};

// Swaps the catalog that GOResource uses for the fake one and puts the old pointer back. Locals of
// a test body are destroyed before TearDown, so their releases still reach the fake.
class ResourceFieldTest : public testing::Test {
 protected:
  void SetUp() override {
    saved = GOResource::catalog;
    GOResource::catalog = &catalog;
  }
  void TearDown() override { GOResource::catalog = saved; }
  FakeCatalog catalog;
  IResourceCatalog* saved = nullptr;
};

TEST_F(ResourceFieldTest, NamesResolveInTheFieldsClass) {
  {
    Textured t;
    ASSERT_TRUE(t.Load(R"({"tex": "tex.png", "mesh": "tex.png"})", false));
    EXPECT_EQ(t.tex.id, 0u);
    EXPECT_EQ(t.mesh.id, 1u);
    EXPECT_EQ(catalog.users[0], 1);
    EXPECT_EQ(t.GetFieldByName("tex").asString(), "tex.png");
    // An empty name clears the resource and releases its user; being the default too, it is absent
    // from the saved text below.
    ASSERT_TRUE(t.AssignField("tex", ""));
    EXPECT_FALSE(t.tex.IsSet());
    EXPECT_EQ(catalog.users[0], 0);
    EXPECT_FALSE(t.AssignField("tex", 3));
    EXPECT_TRUE(SameJson(t.SaveJV(false, true), Parse(R"({"mesh": "tex.png"})")));
  }
  EXPECT_EQ(catalog.users[1], 0);  // the destructor let go
}

TEST_F(ResourceFieldTest, UnknownNameIsKeptForSaving) {
  Textured t;
  // Describing first keeps the type's own message out of the capture.
  t.Describe();
  testing::internal::CaptureStderr();
  ASSERT_TRUE(t.Load(R"({"tex": "font.xml"})", false));  // known, but as a font
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Unknown resource font.xml (class 2)\n");
  // The field has no resource, yet it keeps the name it was given, so saving does not lose it.
  EXPECT_FALSE(t.tex.IsSet());
  EXPECT_EQ(t.Save(false, true), R"({"tex":"font.xml"})");
}

// Copy construction and copy assignment each add a user: a, b and c make 3, and leaving the block
// brings the count back to 1. Setting the same name again must leave it at 1.
TEST_F(ResourceFieldTest, CopiesAreUsersToo) {
  GOResource a;
  a.Set("font.xml", 3);
  {
    GOResource b = a;
    GOResource c;
    c = b;
    EXPECT_EQ(catalog.users[2], 3);
  }
  EXPECT_EQ(catalog.users[2], 1);
  a.Set("font.xml", 3);
  EXPECT_EQ(catalog.users[2], 1);
}

// Runs outside the fixture, so the name goes to the real ResourceManager.
TEST(ResourceField, ResolvesThroughTheResourceManagerByDefault) {
  GOResource r;
  testing::internal::CaptureStderr();  // nothing can be loaded here
  r.Set("textures/crate.png", ZNRESCLASS_TEXTURE);
  testing::internal::GetCapturedStderr();
  ASSERT_TRUE(r.IsSet());
  EXPECT_EQ(r.GetName(), "textures/crate.png");
  EXPECT_EQ(ResourceManager::GetInstance().GetEntry(r.id).users_cnt, 1u);
  // Saved before Clear, because r gives up its resource there and the entry still has to be looked
  // up.
  uint32_t id = r.id;
  r.Clear();
  EXPECT_EQ(ResourceManager::GetInstance().GetEntry(id).users_cnt, 0u);
}

}  // namespace
}  // namespace Zarnith

#pragma once
// The editing host: answers JSON requests, one a line, on the engine and its levels.
//
// Every request is a JSON object whose member "to" says who answers it:
//   "engine"  Engine::QueryInfo of the request.
//   "level"   Level::QueryInfo on the level numbered "level" (0 when absent) in load order.
//   "host"    the host's own commands, by "type":
//     "load_level" {"path", "safe": bool, "ltype": int}  the level's number, or null; with
//                  "safe" {"err": LoadError, "level": number or null} (expected type "ltype",
//                  2 when absent)
//     "unload_level" {"level"} / "unload_levels"           true, or null
//     "levels"                                   [{"source", "name", "layers"}...]
//     "load_so" {"path"}                         the library's result code
//     "unload_libraries"                         false while a level is loaded
//     "objects" {"level"}                        [{"handle", "id", "layer", "name", "static",
//                                                  "data"}...] in layer order
//     "add_object" {"level", "layer", "id", "data"} an editor-placed object:
//                  {"added": bool, "seen": [handles the adder callback was given]}, or null
//                  when no such object can be made; not added to a level that holds as
//                  many objects as a level file may
//     "set_adder" {"on": bool}                   installs or removes the adder callback
//     "nodes" {"level", "handle"}                {"options": mask, "nodes": [{"x", "y"}...]}: the
//                  object's editable points and the node operations it offers; or null
//     "edit_nodes" {"level", "handle", "op", "sel": [node indices], "nodes": [{"x", "y", "r"}...]}
//                  a node operation: 0 move (a point per node), 1 cut (the two ends of the
//                  cut), 2 copy the sizes "r" of the selected nodes (a point per node),
//                  3 delete the selected nodes, 4 split a polyline at its selected nodes,
//                  5 insert (one point). {"result", "sel": [indices selected afterwards],
//                  "seen": [handles the adder callback was given]}: result 0 unchanged (also
//                  for an index outside the nodes, a list of the wrong length or an object
//                  without nodes), 2 changed, 1 too few nodes left and 5 split into new
//                  objects, both of which remove the object; null for a malformed request
//     "snap" {"level", "layer", "x", "y", "mask", "extra": [{"x", "y"}...]}
//                                                {"snapped": bool, "x", "y"}
//     "save" {"level", "path"}                   writes the level file; bool
//     "export_obj" {"level", "path"}             writes path.obj and path.mtl; bool
//     "quit"                                     true, and the host ends
// Anything else, and any line that is not a JSON object, answers null.
#include <json/json.h>

#include <string>

namespace Zarnith {

class Engine;
class Level;

class EditHost {
 public:
  explicit EditHost(Engine* engine);
  ~EditHost();

  // One request line to one answer line (no line end).
  std::string Answer(const std::string& line);
  Json::Value Handle(const Json::Value& request);
  bool QuitRequested() const { return quit_; }

 private:
  Json::Value HostCommand(const Json::Value& request);
  // The level numbered by the request's "level" member, or null.
  Level* FindLevel(const Json::Value& request);
  Json::Value LoadLevel(const Json::Value& request);
  Json::Value ListObjects(Level* level);
  Json::Value AddObject(Level* level, const Json::Value& request);
  Json::Value ObjectNodes(Level* level, const Json::Value& request);
  Json::Value EditNodes(Level* level, const Json::Value& request);
  Json::Value Snap(Level* level, const Json::Value& request);
  bool Save(Level* level, const std::string& path);
  bool ExportObj(Level* level, const std::string& path);

  Engine* engine_;
  bool quit_ = false;
};

}  // namespace Zarnith

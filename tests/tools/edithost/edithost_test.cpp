// The editing host as a person or an editor drives it: requests on its standard input, one
// answer a line on its standard output.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "engine/data/records.h"
#include "engine/io/osstreams.h"
#include "tools/levelc/levelsource.h"

namespace Zarnith {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Paths given to the host are built on this, because the child process changes its directory
// before it starts the program and a relative path would then point elsewhere.
std::string Cwd() {
  char buf[4096];
  return getcwd(buf, sizeof buf) ? std::string(buf) : std::string(".");
}

// Reads the bytes unchanged. A file that cannot be opened yields an empty string, so a missing
// output shows up as a failed comparison in the caller.
std::string ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
}

// A text that does not parse fails the test but does not end it; the caller goes on with whatever
// value was left in v.
Json::Value Parse(const std::string& text) {
  Json::Value v;
  EXPECT_TRUE(JsonFromText(text, v)) << text;
  return v;
}

// Compiles a level source into a level file in the scratch directory; its absolute path.
std::string CompileFixture(const std::string& name, const std::string& source) {
  std::string path = Cwd() + "/" + name;
  // The stream is closed, and the close checked, before the path is returned, because another
  // process opens the file by that path.
  std::unique_ptr<WriteStreamOSBinary> s(WriteStreamOSBinary::Open(path));
  std::string err;
  EXPECT_TRUE(CompileLevel(Parse(source), s.get(), err)) << err;
  EXPECT_TRUE(s->Close());
  return path;
}

// Three layers (0.2, 1, 1): coin on the middle one; coin1, the mark "bad" and a script that
// fails, "oops", on the last.
const char kFixture[] = R"json({
  "info": "fixture",
  "grid": {"origin": {"x": 0, "y": 0}, "step": 1, "period": 5, "frame_shown": false},
  "variables": [{"name": "lives", "vtype": 1, "val": 3}],
  "layers": [
    {"name": "far", "scale": 0.2, "objects": []},
    {"name": "mid", "scale": 1, "objects": [
      {"id": 9801, "fields": {"name": "coin", "pos": {"x": 1, "y": 1}}}]},
    {"name": "near", "scale": 1, "objects": [
      {"id": 9801, "fields": {"name": "coin1", "pos": {"x": 3, "y": 2}, "size": 2}},
      {"id": 9802, "fields": {"name": "bad"}},
      {"id": 700, "fields": {"name": "oops", "script": "error('oops')"}}]}
  ]})json";

// The layer holds no objects, so when deleting it is refused the reason can only be that it is the
// last one.
const char kSingleLayer[] = R"({"layers": [{"name": "only", "scale": 1, "objects": []}]})";

// One running host. Its standard error goes to a file of the scratch directory.
class Host {
 public:
  // Forks a child that becomes the host, with one pipe for requests and one for answers. Each test
  // that runs beside others can pass its own err_name, since the file is truncated at start.
  explicit Host(std::vector<std::string> args, const std::string& err_name = "host.err")
      : err_path_(Cwd() + "/" + err_name) {
    int in[2], out[2];
    EXPECT_EQ(pipe(in), 0);
    EXPECT_EQ(pipe(out), 0);
    // Null when the variable is unset; the child then exits with 127 instead of running the host
    // from the wrong folder.
    const char* bin = std::getenv("ZN_BINARY_DIR");
    std::string program = ZN_EDITHOST;
    pid_ = fork();
    if (pid_ == 0) {
      // The host knows nothing of the pipes: they become its ordinary input and output,
      // descriptors 0 and 1, which stay open across execv.
      dup2(in[0], 0);
      dup2(out[1], 1);
      int err = open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, 2);
      // The child must not keep the writing end of its own input. With it open, the host would
      // never see the end of its input, and Stop would wait forever.
      close(in[1]);
      close(out[0]);
      // From the build folder, where the program's data lies.
      if (!bin || chdir(bin) != 0) _exit(127);
      // execv takes a null-terminated array of mutable char pointers. These point into program and
      // args, which stay alive and unchanged until the call.
      std::vector<char*> argv{&program[0]};
      for (std::string& a : args) argv.push_back(&a[0]);
      argv.push_back(nullptr);
      execv(program.c_str(), argv.data());
      // Reached only when execv fails. _exit leaves without running the exit handlers and stdio
      // flushes copied from the test process; Stop reports the 127.
      _exit(127);
    }
    close(in[0]);
    // The parent gives up its copy of the answers' writing end. Otherwise getline in Ask would
    // block after the host's death instead of meeting the end of the file.
    close(out[1]);
    to_ = fdopen(in[1], "w");
    from_ = fdopen(out[0], "r");
  }
  // Also covers a test that leaves early through an ASSERT, so no child is left running. After an
  // explicit Stop this does nothing more.
  ~Host() { Stop(); }

  // The answer line, or "<no answer>" when the host has gone.
  std::string Ask(const std::string& request) {
    fprintf(to_, "%s\n", request.c_str());
    // The stream to a pipe is buffered. Without the flush the host would wait for the request
    // while this side waits for the answer.
    fflush(to_);
    char* line = nullptr;
    size_t cap = 0;
    ssize_t n = getline(&line, &cap, from_);
    std::string answer = n > 0 ? std::string(line, static_cast<size_t>(n)) : "<no answer>";
    // getline allocates the buffer, and it has to be freed even when nothing was read.
    free(line);
    if (!answer.empty() && answer.back() == '\n') answer.pop_back();
    return answer;
  }
  Json::Value AskJson(const std::string& request) { return Parse(Ask(request)); }

  // The exit status of the host after the end of its input.
  int Stop() {
    // A second call returns the stored status, since a child can be waited for only once. If the
    // fork failed, pid_ is -1 and the result stays -1.
    if (pid_ <= 0) return status_;
    // Closing the request stream is what tells the host to finish, so it has to come before
    // waitpid, or both processes would wait for each other.
    fclose(to_);
    fclose(from_);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = 0;
    // A normal exit gives its own code; a death by signal gives 128 plus the signal number, as
    // shells do. Signal 11 becomes 139, so a crash cannot pass for the expected 0.
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return status_;
  }
  // Complete only after Stop, when the host has ended and written all it had to write.
  std::string Errors() const { return ReadFile(err_path_); }

 private:
  std::string err_path_;
  pid_t pid_ = 0;
  FILE* to_ = nullptr;
  FILE* from_ = nullptr;
  int status_ = -1;
};

std::string Replace(std::string text, const std::string& key, const std::string& value) {
  // The search resumes behind the inserted value, so a value that itself contains the key is not
  // expanded again and the loop ends.
  for (size_t at = text.find(key); at != std::string::npos; at = text.find(key, at + value.size()))
    text.replace(at, key.size(), value);
  return text;
}

// Numbers compare by value (a float field may come back as 1.0 where 1 was written). With
// `partly` every member and element of `want` need only be somewhere in `got`.
bool Matches(const Json::Value& want, const Json::Value& got, bool partly) {
  // Recurses through objects and arrays, with want deciding which rule applies. Numbers come
  // first, so that an integer and a float of the same value are not told apart by type.
  if (want.isNumeric() && got.isNumeric()) {
    double w = want.asDouble();
    // The tolerance is relative above 1 and absolute below it: 1e-6 for a wanted 0.01666667, which
    // accepts 1/60, and 0.00045 for a wanted 450.
    return std::fabs(w - got.asDouble()) <= 1e-6 * std::max(1.0, std::fabs(w));
  }
  if (want.isObject()) {
    // With equal sizes, finding each wanted member is enough to prove that got has no others. A
    // partial match drops the size test, so extra members pass.
    if (!got.isObject() || (!partly && want.size() != got.size())) return false;
    for (const std::string& name : want.getMemberNames())
      if (!got.isMember(name) || !Matches(want[name], got[name], partly)) return false;
    return true;
  }
  if (want.isArray()) {
    if (!got.isArray() || (!partly && want.size() != got.size())) return false;
    // An exact match compares by position. A partial one looks through the whole array for each
    // wanted element, so order does not matter, and two wanted elements may be met by the same one
    // in got.
    for (Json::ArrayIndex i = 0; i < want.size(); ++i) {
      bool found = false;
      if (partly)
        for (const Json::Value& g : got) found = found || Matches(want[i], g, true);
      else
        found = Matches(want[i], got[i], false);
      if (!found) return false;
    }
    return true;
  }
  // Strings, booleans and null end here, as does a number against something else. Values of
  // different type are unequal, so a wanted 7 does not match "7".
  return want == got;
}

// The answer is JSON text that is parsed before the comparison, so spacing and the order of
// members play no part.
struct Exchange {
  std::string request;
  const char* answer;
  bool partly = false;  // the answer need only cover what is given
};

using Paths = std::vector<std::pair<std::string, std::string>>;

std::string ReplaceAll(std::string text, const Paths& paths) {
  // The pairs are applied one after the other to the same text, so a later key is also replaced
  // inside a value that an earlier pair put in.
  for (const auto& p : paths) text = Replace(text, p.first, p.second);
  return text;
}

// Runs the exchanges in order; the keys of `paths` (such as "%LEVEL%") stand for paths.
void Converse(Host& host, const std::vector<Exchange>& table, const Paths& paths) {
  // A mismatch is recorded and the table goes on. Since rows build on the state left by earlier
  // ones, the first failure reported is the one to look at.
  for (const Exchange& e : table) {
    std::string request = ReplaceAll(e.request, paths);
    // Names the expanded request in each failure below, including one from Parse when the answer
    // is not JSON.
    SCOPED_TRACE(request);
    std::string got = host.Ask(request);
    Json::Value want = Parse(ReplaceAll(e.answer, paths));
    EXPECT_TRUE(Matches(want, Parse(got), e.partly))
        << "got " << got << "\nwanted " << (e.partly ? "at least " : "") << JsonToText(want);
  }
}

// With -realfs the host opens the levels that the tests compile into the scratch directory. The
// package test leaves this option out.
const std::vector<std::string> kRealFs = {"-realfs", "-nosound"};

std::string LoadSo(const std::string& path) {
  // The path goes in without escaping, so it must contain no quote or backslash.
  return R"({"to": "host", "type": "load_so", "path": ")" + path + R"("})";
}

// One long conversation with a single host. The probe library is loaded before the level, because
// the level's objects with ids 9801 and 9802 come from it. Levels are numbered in loading order,
// 0, 1 and 2, and requests that name no level go to level 0.
TEST(EditHost, AnswersEveryRequest) {
  std::string level = CompileFixture("fixture.lev", kFixture);
  std::string single = CompileFixture("single.lev", kSingleLayer);
  Host host(kRealFs);
  // Row order matters. A layer of scale 0.5 goes between 0.2 and 1, at index 1, which moves coin
  // from layer 1 to 2; editing its scale to 2 sends it to index 3, and coin returns to 1. Refused
  // edits are followed by a query showing the old state, as with the grid. With origin 0.5 and
  // 0.25 and step 2, the point (2.4, 2.3) snaps to (2.5, 2.25). The prefix coin gives coin2, since
  // coin and coin1 are taken.
  const std::vector<Exchange> table = {
      {LoadSo(ZN_PROBE_FULL), "0"},
      {R"({"to": "host", "type": "load_level", "path": "%LEVEL%"})", "0"},
      {"not json", "null"},
      {R"({"type": "gvars"})", "null"},  // nobody addressed
      // ---- the engine
      {R"({"to": "engine"})", "null"},
      {R"({"to": "engine", "type": 5})", "null"},
      {R"({"to": "engine", "type": "no_such_request"})", "null"},
      {R"({"to": "engine", "type": "describe_obj_id", "id": 9801})",
       R"({"name": "probe", "fields": [{"name": "name"}, {"name": "pos", "flags": 1}, {"name": "size"}]})", true},
      {R"({"to": "engine", "type": "describe_obj_id", "id": "9801"})", "null"},
      {R"({"to": "engine", "type": "describe_obj_id", "id": 123456})", "null"},
      // The level's initial variables became engine variables when it loaded.
      {R"({"to": "engine", "type": "gvars"})", R"([{"name": "lives", "val": 3, "vtype": 1}])", true},
      {R"({"to": "engine", "type": "set_gvar", "name": "score", "vtype": 1, "val": 7})", "true"},
      {R"({"to": "engine", "type": "set_gvar", "name": "score", "vtype": 1, "val": "seven"})", "false"},
      {R"({"to": "engine", "type": "gvars"})", R"([{"name": "score", "val": 7, "vtype": 1}])", true},
      {R"({"to": "engine", "type": "savedata"})", "[]"},
      {R"({"to": "engine", "type": "set_savedata", "name": "best", "vtype": 0, "val": "ada"})", "true"},
      {R"({"to": "engine", "type": "savedata"})", R"([{"name": "best", "val": "ada", "vtype": 0}])"},
      {R"({"to": "engine", "type": "error_state"})",
       R"({"code": 1, "event": "update", "level_source": "%LEVEL%", "object_name": "oops"})", true},
      {R"({"to": "engine", "type": "clear_error_state"})", "true"},
      {R"({"to": "engine", "type": "error_state"})",
       R"({"code": 0, "obj_handle": -1, "message": "", "event": "update"})"},
      {R"({"to": "engine", "type": "advance_sound", "dt": 0.25})", "true"},
      {R"({"to": "engine", "type": "advance_sound", "dt": "x"})", "false"},
      // ---- the level's dictionaries
      {R"({"to": "level", "type": 3})", "null"},
      {R"({"to": "level", "level": 7, "type": "gvars"})", "null"},
      {R"({"to": "level", "type": "set_gvar", "name": "seen", "vtype": 2, "val": 0.5})", "true"},
      {R"({"to": "level", "type": "gvars"})", R"([{"name": "seen", "val": 0.5, "vtype": 2}])", true},
      {R"({"to": "level", "type": "init_vars"})", R"([{"name": "lives", "val": 3, "vtype": 1}])"},
      {R"({"to": "level", "type": "set_init_var", "name": "lives", "delete": true, "vtype": 1})", "true"},
      {R"({"to": "level", "type": "set_init_var", "name": "speed", "vtype": 2, "val": 1.5})", "true"},
      {R"({"to": "level", "type": "init_vars"})", R"([{"name": "speed", "val": 1.5, "vtype": 2}])"},
      {R"({"to": "level", "type": "set_init_vars"})", "false"},
      {R"({"to": "level", "type": "set_init_vars", "data": [{"name": "a", "vtype": 0, "val": "x"}]})", "true"},
      {R"({"to": "level", "type": "init_vars"})", R"([{"name": "a", "val": "x", "vtype": 0}])"},
      {R"({"to": "level", "type": "st_local_setv", "name": "k", "vtype": 1, "val": 2})", "true"},
      {R"({"to": "level", "type": "st_local"})", R"([{"name": "k", "val": 2, "vtype": 1}])"},
      {R"({"to": "level", "type": "st_global_setv", "name": "g", "vtype": 1})", "false"},
      {R"({"to": "level", "type": "st_global_setv", "name": "g", "vtype": 0, "val": "on"})", "true"},
      {R"({"to": "level", "type": "st_global"})", R"([{"name": "g", "val": "on", "vtype": 0}])"},
      // ---- layers: placed by scale, objects renumbered; bad input refused
      {R"({"to": "level", "type": "add_layer", "data": {"disp_scale": 0.5, "name": "half"}})", "1"},
      {R"({"to": "level", "type": "layers"})",
       R"([{"disp_scale": 0.2, "name": "far"}, {"disp_scale": 0.5, "name": "half"},
           {"disp_scale": 1, "name": "mid"}, {"disp_scale": 1, "name": "near"}])"},
      {R"({"to": "host", "type": "objects"})",
       R"([{"name": "coin", "layer": 2}, {"name": "coin1", "layer": 3}, {"name": "bad", "layer": 3}])", true},
      {R"({"to": "level", "type": "add_layer", "data": {"disp_scale": 0.1, "name": "x"}, "tgtidx": 3})", "null"},
      {R"({"to": "level", "type": "add_layer", "data": {"disp_scale": 0.5, "name": "x"}, "tgtidx": 5})", "null"},
      {R"({"to": "level", "type": "add_layer", "data": {"name": "x"}})", "null"},
      {R"({"to": "level", "type": "edit_layer", "idx": 1, "data": {"disp_scale": 2, "name": "top"}})", "3"},
      {R"({"to": "level", "type": "edit_layer", "idx": 4, "data": {"disp_scale": 2, "name": "top"}})", "null"},
      {R"({"to": "level", "type": "edit_layer", "idx": 3, "data": {"disp_scale": 2, "name": "top"}, "tgtidx": 0})", "null"},
      {R"({"to": "host", "type": "objects"})",
       R"([{"name": "coin", "layer": 1}, {"name": "coin1", "layer": 2}, {"name": "bad", "layer": 2}])", true},
      {R"({"to": "level", "type": "delete_layer", "idx": 1})", "null"},  // holds coin
      {R"({"to": "level", "type": "delete_layer", "idx": 4})", "null"},
      {R"({"to": "level", "type": "delete_layer", "idx": 3})", "true"},
      {R"({"to": "level", "type": "layers"})",
       R"([{"disp_scale": 0.2, "name": "far"}, {"disp_scale": 1, "name": "mid"}, {"disp_scale": 1, "name": "near"}])"},
      {R"({"to": "host", "type": "load_level", "path": "%SINGLE%"})", "1"},
      {R"({"to": "level", "level": 1, "type": "delete_layer", "idx": 0})", "null"},
      // ---- info, grid, names, source, time
      {R"({"to": "level", "type": "set_level_info", "data": 5})", "false"},
      {R"({"to": "level", "type": "set_level_info", "data": "edited"})", "true"},
      {R"({"to": "level", "type": "grid"})",
       R"({"originx": 0, "originy": 0, "d": 1, "n": 5, "camframe": false,
           "#originx": 1, "#originy": 1, "#d": 1, "#n": 5, "#camframe": 2})"},
      {R"({"to": "level", "type": "set_grid", "n": 2.5, "d": 0})", "null"},
      {R"({"to": "level", "type": "set_grid", "d": -1, "originx": "left"})", "null"},
      {R"({"to": "level", "type": "grid"})", R"({"originx": 0, "d": 1, "n": 5})", true},
      {R"({"to": "level", "type": "gen_name", "prefix": "coin"})", R"("coin2")"},
      {R"({"to": "level", "type": "gen_name", "prefix": "gem"})", R"("gem")"},
      {R"({"to": "level", "type": "gen_name", "prefix": ""})", R"("obj")"},
      {R"({"to": "level", "type": "gen_name", "prefix": 1})", "null"},
      {R"({"to": "level", "type": "get_source"})", R"("%LEVEL%")"},
      {R"({"to": "level", "type": "get_time"})", "0.01666667"},
      // ---- snapping (15 pixels of a 20-unit-high view 450 pixels high: 0.67 units)
      {R"({"to": "host", "type": "snap", "layer": 2, "x": 3.1, "y": 2.05, "mask": 2})",
       R"({"snapped": true, "x": 3, "y": 2})"},
      {R"({"to": "host", "type": "snap", "layer": 2, "x": 2.1, "y": 3.7, "mask": 1})",
       R"({"snapped": true, "x": 2, "y": 4})"},
      {R"({"to": "host", "type": "snap", "layer": 2, "x": 7.2, "y": 7, "mask": 2, "extra": [{"x": 7, "y": 7}]})",
       R"({"snapped": true, "x": 7, "y": 7})"},
      {R"({"to": "host", "type": "snap", "layer": 2, "x": 50.5, "y": 50.5, "mask": 2})",
       R"({"snapped": false, "x": 50.5, "y": 50.5})"},
      {R"({"to": "host", "type": "snap", "layer": 9, "x": 0.1, "y": 0, "mask": 3})",
       R"({"snapped": false, "x": 0.1, "y": 0})"},
      {R"({"to": "level", "type": "set_grid", "originx": 0.5, "originy": 0.25, "d": 2, "n": 4, "camframe": true})", "null"},
      {R"({"to": "host", "type": "snap", "layer": 0, "x": 2.4, "y": 2.3, "mask": 1})",
       R"({"snapped": true, "x": 2.5, "y": 2.25})"},
      // ---- editor-placed objects
      {R"({"to": "host", "type": "add_object", "layer": 0, "id": 9801, "data": {"name": "gem", "pos": {"x": 5, "y": 5}}})",
       R"({"added": true})", true},
      {R"({"to": "host", "type": "objects"})", R"([{"name": "gem", "layer": 0, "static": true}])", true},
      {R"({"to": "host", "type": "set_adder", "on": false})", "true"},
      {R"({"to": "host", "type": "add_object", "layer": 0, "id": 9801, "data": {"name": "lost"}})",
       R"({"added": false, "seen": []})"},
      {R"({"to": "level", "type": "gen_name", "prefix": "lost"})", R"("lost")"},
      {R"({"to": "host", "type": "add_object", "layer": 0, "id": 4242})", "null"},
      // ---- an error in a level that is gone names no level
      {R"({"to": "host", "type": "load_level", "path": "%LEVEL%"})", "2"},
      {R"({"to": "host", "type": "unload_level", "level": 2})", "true"},
  };
  // The level paths are known only at run time, so the table holds keys and the real paths are put
  // in as each row is sent.
  Converse(host, table, {{"%LEVEL%", level}, {"%SINGLE%", single}});
  // The script of level 2 failed while loading it, and that level has since been unloaded. The
  // error code stays, but the source can no longer be told.
  Json::Value error = host.AskJson(R"({"to": "engine", "type": "error_state"})");
  EXPECT_EQ(error["code"], 1);
  EXPECT_FALSE(error.isMember("level_source")) << error;
  // The mark has no nodes, so deleting "all" of them is no reason to remove it.
  int mark = -1;
  // Handles are given out by the running host, so the object is found by its name. The -1 remains
  // if it is not there, and the test stops before sending it.
  for (const Json::Value& o : host.AskJson(R"({"to": "host", "type": "objects"})"))
    if (o["name"] == "bad") mark = o["handle"].asInt();
  ASSERT_NE(mark, -1);
  // Carries the closing brace too, because the handle is the last member of both requests below.
  const std::string handle = std::to_string(mark) + "}";
  EXPECT_EQ(host.AskJson(R"({"to": "host", "type": "edit_nodes", "op": 3, "handle": )" + handle),
            Parse(R"({"result": 0, "sel": [], "seen": []})"));
  EXPECT_EQ(host.AskJson(R"({"to": "host", "type": "nodes", "handle": )" + handle),
            Parse(R"({"options": 0, "nodes": []})"));
  EXPECT_EQ(host.Stop(), 0) << host.Errors();
}

// Puts a library in place the way an editor's build would: a new file renamed over the old,
// so the one still loaded is left intact.
void Install(const std::string& from, const std::string& to) {
  {
    // The inner block ends the stream's life, which flushes and closes the file before it is
    // renamed. Renaming earlier could put an incomplete library in place.
    std::ofstream out(to + ".new", std::ios::binary | std::ios::trunc);
    out << ReadFile(from);
  }
  // A failed ASSERT returns only from Install; the calling test is marked as failed but continues.
  ASSERT_EQ(std::rename((to + ".new").c_str(), to.c_str()), 0);
}

std::vector<int> Ids(const Json::Value& answer) {
  std::vector<int> ids;
  for (const Json::Value& id : answer) ids.push_back(id.asInt());
  return ids;
}

// The objects of an "objects" answer by name.
Json::Value ByName(const Json::Value& objects) {
  // Starts as an object, so an empty list gives an empty object and not null. Of two objects with
  // the same name the later one wins, which a check of the size brings to light.
  Json::Value out(Json::objectValue);
  for (const Json::Value& o : objects) out[o["name"].asString()] = o;
  return out;
}

const char kListIds[] = R"({"to": "engine", "type": "list_obj_ids"})";
const char kObjects[] = R"({"to": "host", "type": "objects"})";

// Loads from one path three times while the file behind it changes: the full probe, then one that
// is refused, then one with fewer ids. Answer 0 means loaded, 1 to 4 are different refusals, and
// null answers a request without a path. The clashing library is tried after the first load,
// because it needs ids already in use to clash with.
TEST(EditHost, ObjectLibrariesLoadReplaceAndUnload) {
  std::string level = CompileFixture("libs.lev", kFixture);
  // A private copy, so that replacing it does not touch the built probe libraries that other tests
  // load.
  std::string lib = Cwd() + "/probe.so";
  Install(ZN_PROBE_FULL, lib);
  Host host(kRealFs, "libs.err");
  Converse(host, {
      {R"({"to": "host", "type": "load_so", "path": "/nonexistent/probe.so"})", "1"},
      {LoadSo(ZN_PROBE_NOSYM), "2"},
      {LoadSo(ZN_PROBE_NONE), "3"},
      {R"({"to": "host", "type": "load_so", "path": "%LIB%"})", "0"},
      {LoadSo(ZN_PROBE_CLASH), "4"},
      {R"({"to": "host", "type": "load_so"})", "null"},
      {R"({"to": "host", "type": "load_level", "path": "%LEVEL%"})", "0"},
  }, {{"%LEVEL%", level}, {"%LIB%", lib}});
  std::vector<int> ids = Ids(host.AskJson(kListIds));
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  // In a sorted list equal ids stand side by side, so finding no equal neighbours proves that
  // there are no duplicates.
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  // Only a superset is asked for, since the engine's own families contribute ids as well.
  EXPECT_THAT(ids, ::testing::IsSupersetOf({9801, 9802}));
  Json::Value before = ByName(host.AskJson(kObjects));
  // The objects are coin, coin1, bad and oops. A lower count would mean that the comparisons below
  // rest on missing or equally named objects.
  ASSERT_EQ(before.size(), 4u) << before;

  // A replacement that does not load leaves the old library and its objects untouched.
  Install(ZN_PROBE_NOSYM, lib);
  EXPECT_EQ(host.Ask(R"({"to": "host", "type": "load_so", "path": ")" + lib + "\"}"), "2");
  // The comparison includes the handles, so it also shows that the objects were kept and not
  // created again with the same data.
  EXPECT_EQ(ByName(host.AskJson(kObjects)), before);

  // One that offers fewer ids re-creates the others from their saved state.
  Install(ZN_PROBE_SMALL, lib);
  EXPECT_EQ(host.Ask(R"({"to": "host", "type": "load_so", "path": ")" + lib + "\"}"), "0");
  Json::Value after = ByName(host.AskJson(kObjects));
  // The object called bad has id 9802, which the smaller library does not offer, so it is gone.
  // JsonCpp returns member names in sorted order, which the expected list relies on.
  EXPECT_EQ(after.getMemberNames(), (std::vector<std::string>{"coin", "coin1", "oops"}));
  for (const char* name : {"coin", "coin1"}) {
    SCOPED_TRACE(name);
    for (const char* member : {"id", "layer", "static", "data"})
      EXPECT_EQ(after[name][member], before[name][member]) << member;
    // A new handle is the sign that the object was really re-created from its saved state, while
    // the members above carried over.
    EXPECT_NE(after[name]["handle"], before[name]["handle"]);
  }
  EXPECT_EQ(after["oops"], before["oops"]);  // not the library's: untouched
  ids = Ids(host.AskJson(kListIds));
  EXPECT_THAT(ids, ::testing::Contains(9801));
  EXPECT_THAT(ids, Not(::testing::Contains(9802)));

  // The order shows the dependency: libraries are refused for unloading until the levels holding
  // their objects are gone.
  Converse(host, {
      {R"({"to": "host", "type": "unload_libraries"})", "false"},  // levels still hold objects
      {R"({"to": "host", "type": "unload_levels"})", "true"},
      {R"({"to": "host", "type": "unload_libraries"})", "true"},
  }, {});
  EXPECT_THAT(Ids(host.AskJson(kListIds)), Not(::testing::Contains(9801)));
  // The host is stopped first, so that the error file read next holds everything it wrote.
  EXPECT_EQ(host.Stop(), 0);
  std::string errors = host.Errors();
  EXPECT_THAT(errors, HasSubstr("Object id 9802 conflicts with " + lib));
  EXPECT_THAT(errors, HasSubstr("Discarded object with id=9802 (no longer provided by " + lib + ")\n"));
}

// Edits level 0, saves it and loads the result into the same host as level 1, where the queries
// must find every edit again. The new layer of scale 3 goes behind 0.2, 1 and 1, at index 3, so
// gem is added to layer 3. The save to a folder that does not exist must answer false and leave
// the host able to carry on.
TEST(EditHost, EditsSurviveSavingAndLoading) {
  std::string level = CompileFixture("edit.lev", kFixture);
  std::string saved = Cwd() + "/edited.lev";
  // Has no extension: the export writes two files from this name, one ending in .obj and one in
  // .mtl.
  std::string geometry = Cwd() + "/edited_geometry";
  Host host(kRealFs, "edit.err");
  Converse(host, {
      {LoadSo(ZN_PROBE_FULL), "0"},
      {R"({"to": "host", "type": "load_level", "path": "%LEVEL%"})", "0"},
      {R"({"to": "level", "type": "set_init_var", "name": "speed", "vtype": 2, "val": 1.5})", "true"},
      {R"({"to": "level", "type": "set_level_info", "data": "edited"})", "true"},
      {R"({"to": "level", "type": "add_layer", "data": {"disp_scale": 3, "name": "front"}})", "3"},
      {R"({"to": "level", "type": "set_grid", "d": 2.5, "n": 8})", "null"},
      {R"({"to": "host", "type": "add_object", "layer": 3, "id": 9801, "data": {"name": "gem", "pos": {"x": 5, "y": 6}}})",
       R"({"added": true})", true},
      {R"({"to": "host", "type": "save", "path": "%SAVED%"})", "true"},
      {R"({"to": "host", "type": "save", "path": "/nonexistent/edited.lev"})", "false"},
      {R"({"to": "host", "type": "export_obj", "path": "%GEOMETRY%"})", "true"},
      {R"({"to": "host", "type": "load_level", "path": "%SAVED%"})", "1"},
      {R"({"to": "level", "level": 1, "type": "init_vars"})",
       R"([{"name": "lives", "val": 3, "vtype": 1}, {"name": "speed", "val": 1.5, "vtype": 2}])"},
      {R"({"to": "level", "level": 1, "type": "layers"})",
       R"([{"disp_scale": 0.2, "name": "far"}, {"disp_scale": 1, "name": "mid"},
           {"disp_scale": 1, "name": "near"}, {"disp_scale": 3, "name": "front"}])"},
      {R"({"to": "level", "level": 1, "type": "grid"})", R"({"d": 2.5, "n": 8})", true},
      {R"({"to": "host", "level": 1, "type": "objects"})",
       R"([{"name": "coin", "layer": 1}, {"name": "coin1", "layer": 2}, {"name": "bad", "layer": 2},
           {"name": "gem", "layer": 3, "static": true, "data": {"pos": {"x": 5, "y": 6}}}])", true},
  }, {{"%LEVEL%", level}, {"%SAVED%", saved}, {"%GEOMETRY%", geometry}});
  EXPECT_EQ(host.Stop(), 0);
  // Three probes drew one red triangle each; the mark and the script draw nothing.
  std::string obj = ReadFile(geometry + ".obj");
  // The material file is named without its folder, so the pair can be moved together.
  EXPECT_THAT(obj, HasSubstr("mtllib edited_geometry.mtl\n"));
  std::istringstream lines(obj);
  int faces = 0;
  // Searching backwards from position 0 can match only at the start of the line. The result is
  // added as 0 or 1, so "f 1 2 3" counts, while a line with "f " further along does not.
  for (std::string line; std::getline(lines, line);) faces += line.rfind("f ", 0) == 0;
  EXPECT_EQ(faces, 3);
  // The whole file is compared: there is one material although three faces were written.
  EXPECT_EQ(ReadFile(geometry + ".mtl"), "newmtl m1\nKd 1.000 0.000 0.000\nd 1.000\n");
}

// One solid polyline of five nodes.
const char kPolylineLevel[] = R"json({
  "layers": [{"name": "play", "scale": 1, "objects": [
    {"id": 5100, "fields": {"name": "ground", "mask": 1, "nodes": [
      {"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 10, "y": 0}, "r": 0},
      {"p": {"x": 10, "y": 10}, "r": 0}, {"p": {"x": 20, "y": 10}, "r": 0},
      {"p": {"x": 20, "y": 20}, "r": 0}]}}]}
  ]})json";

// Splits a polyline at two nodes, then checks the pieces both in the edited level and in a copy
// saved and loaded again.
TEST(EditHost, SplitPolylineSurvivesSavingAndLoading) {
  std::string level = CompileFixture("polyline.lev", kPolylineLevel);
  std::string saved = Cwd() + "/split.lev";
  Host host(kRealFs, "split.err");
  ASSERT_EQ(host.Ask(R"({"to": "host", "type": "load_level", "path": ")" + level + "\"}"), "0");
  Json::Value before = host.AskJson(kObjects);
  // Has to hold before the handle is taken from the first element on the next line.
  ASSERT_EQ(before.size(), 1u) << before;
  const Paths paths = {{"%H%", std::to_string(before[0]["handle"].asInt())}, {"%SAVED%", saved}};
  Converse(host, {
      {R"({"to": "host", "type": "nodes", "handle": %H%})",
       R"({"options": 3, "nodes": [{"x": 0, "y": 0}, {"x": 10, "y": 0}, {"x": 10, "y": 10},
                                  {"x": 20, "y": 10}, {"x": 20, "y": 20}]})"},
      {R"({"to": "host", "type": "nodes", "handle": 999})", "null"},
      // An index outside the nodes changes nothing.
      {R"({"to": "host", "type": "edit_nodes", "handle": %H%, "op": 4, "sel": [1, 5]})",
       R"({"result": 0, "sel": [], "seen": []})"},
      {R"({"to": "host", "type": "edit_nodes", "handle": %H%, "op": 4, "sel": ["1"]})", "null"},
  }, paths);
  // Sent outside the tables because its answer is needed later: the handles in "seen" are compared
  // with those of the pieces.
  Json::Value split = host.AskJson(ReplaceAll(
      R"({"to": "host", "type": "edit_nodes", "handle": %H%, "op": 4, "sel": [1, 3]})", paths));
  EXPECT_EQ(split["result"], 5);
  EXPECT_EQ(split["sel"], Parse("[1, 3]"));
  ASSERT_EQ(split["seen"].size(), 3u) << split;
  Converse(host, {
      // Replaced by its pieces.
      {R"({"to": "host", "type": "nodes", "handle": %H%})", "null"},
      {R"({"to": "host", "type": "save", "path": "%SAVED%"})", "true"},
      {R"({"to": "host", "type": "load_level", "path": "%SAVED%"})", "1"},
  }, paths);
  // A node that is split at belongs to both neighbours. Cutting nodes 0 to 4 at 1 and 3 gives 0-1,
  // 1-2-3 and 3-4, so five nodes become 2 + 3 + 2 = 7.
  const Json::Value pieces[] = {
      Parse(R"([{"p": {"x": 0, "y": 0}, "r": 0}, {"p": {"x": 10, "y": 0}, "r": 0}])"),
      Parse(R"([{"p": {"x": 10, "y": 0}, "r": 0}, {"p": {"x": 10, "y": 10}, "r": 0},
                {"p": {"x": 20, "y": 10}, "r": 0}])"),
      Parse(R"([{"p": {"x": 20, "y": 10}, "r": 0}, {"p": {"x": 20, "y": 20}, "r": 0}])"),
  };
  // Level 0 is the edited one and level 1 the one loaded from the saved file. Both must list the
  // pieces in the order they have along the line.
  for (int l = 0; l < 2; ++l) {
    SCOPED_TRACE(l == 0 ? "edited" : "reloaded");
    Json::Value objects =
        host.AskJson(R"({"to": "host", "type": "objects", "level": )" + std::to_string(l) + "}");
    ASSERT_EQ(objects.size(), 3u) << objects;
    for (Json::ArrayIndex i = 0; i < 3; ++i) {
      EXPECT_EQ(objects[i]["id"], 5100);
      EXPECT_EQ(objects[i]["data"]["mask"], 1);
      EXPECT_TRUE(Matches(pieces[i], objects[i]["data"]["nodes"], false)) << objects[i];
      // The handles reported by the split belong to level 0; the loaded copy is only checked for
      // its data.
      if (l == 0) {
        EXPECT_EQ(objects[i]["handle"], split["seen"][i]);
      }
    }
  }
  EXPECT_EQ(host.Stop(), 0) << host.Errors();
}

// The program's own levels come from the package, binary; the safe loader reads them too.
TEST(EditHost, LevelsFromThePackage) {
  Host host({"-nosound"}, "package.err");
  // An ordinary load answers with a bare level number, a safe one with an object holding err and
  // level. The two failing safe loads must leave nothing behind, so the final list has just the
  // two levels that loaded.
  Converse(host, {
      {R"({"to": "host", "type": "load_level", "path": "data/levels/blank.lev"})", "0"},
      {R"({"to": "level", "type": "layers"})",
       R"([{"disp_scale": 0.5, "name": "background"}, {"disp_scale": 1, "name": "play"},
           {"disp_scale": 1, "name": "foreground"}])"},
      {R"({"to": "host", "type": "load_level", "path": "data/levels/blank.lev", "safe": true})",
       R"({"err": 0, "level": 1})"},
      // Not run, and no source recorded.
      {R"({"to": "level", "level": 1, "type": "get_time"})", "0"},
      {R"({"to": "level", "level": 1, "type": "get_source"})", R"("")"},
      {R"({"to": "level", "level": 1, "type": "layers"})", R"([{"name": "background"}])", true},
      {R"({"to": "host", "type": "load_level", "path": "data/levels/blank.lev", "safe": true, "ltype": 5})",
       R"({"err": 2, "level": null})"},
      {R"({"to": "host", "type": "load_level", "path": "data/levels/none.lev", "safe": true})",
       R"({"err": 1, "level": null})"},
      {R"({"to": "host", "type": "levels"})",
       R"([{"source": "data/levels/blank.lev", "name": "", "layers": 3}, {"source": "", "name": "", "layers": 3}])"},
  }, {});
  // No object library has been loaded here, so the ids looked for below are those the program
  // brings itself.
  std::vector<int> ids = Ids(host.AskJson(kListIds));
  EXPECT_TRUE(std::is_sorted(ids.begin(), ids.end()));
  EXPECT_EQ(std::adjacent_find(ids.begin(), ids.end()), ids.end());
  EXPECT_THAT(ids, ::testing::IsSupersetOf({700, 1200, 1201, 1202, 1203, 1204}));
  EXPECT_EQ(host.Stop(), 0) << host.Errors();
}

}  // namespace
}  // namespace Zarnith

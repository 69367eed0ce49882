// What a take's --overwrite leaves of its neighbours, through qor-host's
// three commands that write takes: a user's stills named like the clip
// with digits, the sound and side-car of clips whose names start like this
// one's ("shot_A2", "c_000001"), a clip whose name ends in a digit beside
// one that does not, an output with no clip name beside numbered files.
// Each neighbour stays byte for byte; the older take goes whole; the
// refusal without --overwrite names just the older take.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "tool_runner.h"
#include "tool_test.h"

namespace {

namespace fs = std::filesystem;

struct Neighbourhood {
  const char* name;
  // The qor-host commands ({F} is the folder): the older take of the clip
  // (none: there is none), the other clips beside it, the new take.
  std::vector<std::string> older;
  std::vector<std::string> neighbours;
  // Files of the user's own: name and bytes.
  std::vector<std::pair<std::string, std::string>> stills;
  std::string take;
};

void PrintTo(const Neighbourhood& n, std::ostream* os) { *os << n.name; }

class QorHostTakeNeighbours : public ToolTest, public ::testing::WithParamInterface<Neighbourhood> {
 protected:
  ToolRun Host(std::string command, const fs::path& folder) const {
    for (size_t at; (at = command.find("{F}")) != std::string::npos;)
      command.replace(at, 3, folder.string());
    return RunTool(Quote(QOR_HOST_PROGRAM) + " " + command);
  }
  std::map<std::string, std::string> Contents(const fs::path& folder) const {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(folder)) {
      std::ifstream in(e.path(), std::ios::binary);
      out[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return out;
  }
  static std::set<std::string> Names(const std::map<std::string, std::string>& contents) {
    std::set<std::string> names;
    for (const auto& [name, bytes] : contents) names.insert(name);
    return names;
  }
};

TEST_P(QorHostTakeNeighbours, OverwriteLeavesTheNeighboursAndReplacesTheOlderTakeWhole) {
  const Neighbourhood& n = GetParam();
  // The new take as it is when nothing is beside it.
  const fs::path ref = dir_ / "ref", f = dir_ / "f";
  fs::create_directories(ref);
  fs::create_directories(f);
  const ToolRun alone = Host(n.take, ref);
  ASSERT_EQ(alone.status, 0) << alone.out;
  const std::set<std::string> taken = Names(Contents(ref));

  for (const std::string& command : n.older) {
    const ToolRun r = Host(command, f);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out;
  }
  const std::set<std::string> older = Names(Contents(f));
  for (const std::string& command : n.neighbours) {
    const ToolRun r = Host(command, f);
    ASSERT_EQ(r.status, 0) << command << "\n" << r.out;
  }
  for (const auto& [name, bytes] : n.stills) WriteText("f/" + name, bytes);
  const auto before = Contents(f);
  std::map<std::string, std::string> neighbours;
  for (const auto& [name, bytes] : before)
    if (!older.count(name)) neighbours[name] = bytes;
  ASSERT_FALSE(neighbours.empty());
  for (const auto& [name, bytes] : neighbours) ASSERT_FALSE(taken.count(name)) << name;

  const auto neighboursStay = [&] {
    const auto now = Contents(f);
    for (const auto& [name, bytes] : neighbours) {
      const auto it = now.find(name);
      EXPECT_TRUE(it != now.end() && it->second == bytes) << name << " changed";
    }
  };
  const ToolRun plain = Host(n.take, f);
  if (older.empty()) {
    EXPECT_EQ(plain.status, 0) << plain.out;
  } else {
    // Refused, naming the older take and nothing else.
    EXPECT_EQ(plain.status, 1) << plain.out;
    const size_t told = plain.out.find(" exists; --overwrite replaces it");
    ASSERT_NE(told, std::string::npos) << plain.out;
    const std::string first =
        fs::path(plain.out.substr(plain.out.find(f.string()), told - plain.out.find(f.string())))
            .filename()
            .string();
    EXPECT_TRUE(older.count(first)) << plain.out;
    const std::string more = older.size() == 1
                                 ? ""
                                 : " and " + std::to_string(older.size() - 1) + " more file" +
                                       (older.size() == 2 ? "" : "s") + " of the take";
    EXPECT_NE(
        plain.out.find(" exists; --overwrite replaces it" + more + (more.empty() ? "\n" : " (")),
        std::string::npos)
        << plain.out;
    EXPECT_EQ(Contents(f), before);
  }
  neighboursStay();

  const ToolRun replaced = Host(n.take + " --overwrite", f);
  EXPECT_EQ(replaced.status, 0) << replaced.out;
  std::set<std::string> expected = taken;
  for (const auto& [name, bytes] : neighbours) expected.insert(name);
  EXPECT_EQ(Names(Contents(f)), expected);
  neighboursStay();
}

const Neighbourhood kNeighbourhoods[] = {
    {"ExportBesideStillsAndClipsOfLikeNames",
     {"export --type dpx --output {F}/shot0000.dpx --size 64x48 --length 6 --quiet"},
     {"export --type dpx --output {F}/shot_A2_0000.dpx --size 64x48 --length 2 --quiet",
      "ae-render --type dpx --size 64x48 --length 2 --output '{F}/shot1[#####].dpx' --quiet",
      "capture --stepped --module seq --output {F} --name shot_000001 --frames 2 --quiet"},
     {{"shot1.tif", "a still"}, {"shot2019.tif", "another"}, {"shot0009.dpx", "a third"}},
     "export --type tif --output {F}/shot0000.tif --size 64x48 --length 3 --quiet"},
    {"RenderOfAClipNamedWithADigitBesideShot",
     {},
     {"export --type dpx --output {F}/shot0000.dpx --size 64x48 --length 3 --quiet"},
     {{"shot00000.dpx", "a still"}},
     "ae-render --type dpx --size 64x48 --length 3 --output '{F}/shot1[#####].dpx' --quiet"},
    {"RenderOverItsOwnTakeOfAnotherTypeAndWidth",
     {"ae-render --type dpx --size 64x48 --length 4 --output '{F}/shot1[#####].dpx' --quiet"},
     {"export --type dpx --output {F}/shot0000.dpx --size 64x48 --length 3 --quiet",
      "export --type dpx --output {F}/shot1_A2_0000.dpx --size 64x48 --length 2 --quiet"},
     {{"shot12019.tif", "a still"}},
     "ae-render --type tif --size 64x48 --length 2 --output '{F}/shot1[####].tif' --quiet"},
    {"CaptureBesideClipsOfLikeNames",
     {"capture --stepped --module seq --output {F} --name c --frames 3 --quiet"},
     {"capture --stepped --module seq --output {F} --name c_A2 --frames 2 --quiet",
      "capture --stepped --module seq --output {F} --name c_000001 --frames 2 --quiet",
      "capture --stepped --output {F} --name c1 --frames 2 --quiet"},
     {{"c_000005.dpx", "a still"}, {"c_000001.dpx.txt", "notes"}},
     "capture --stepped --module seq --type Cineon --output {F} --name c --frames 2 --quiet"},
    {"ExportWithNoClipNameBesideNumberedFiles",
     {"export --type dpx --output {F}/0000.dpx --size 64x48 --length 3 --quiet"},
     {},
     {{"12.tif", "a still"}, {"7.yuv", "a frame"}, {"0009.dpx", "another"}},
     "export --type tif --output {F}/0000.tif --size 64x48 --length 2 --quiet"},
};

INSTANTIATE_TEST_SUITE_P(Commands, QorHostTakeNeighbours, ::testing::ValuesIn(kNeighbourhoods),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

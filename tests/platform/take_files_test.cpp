// Which files of a folder a new take replaces: its own names, and the older
// takes of its clip as their side-cars declare them, never a file that only
// looks like one of theirs.
#include "host/take_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "foundation/temp_dir.h"

namespace {

namespace fs = std::filesystem;
using host::TakeNames;

TEST(ClipOfFirstFile, ReadsTheClipAsItsTakesAreNumbered) {
  const std::pair<const char*, const char*> cases[] = {
      {"shot0000.dpx", "shot"},
      {"shot_0000.dpx", "shot"},
      {"shot_0007.tif", "shot"},
      {"shot_A2_0000.dpx", "shot_A2"},
      {"c_000000.dpx", "c"},
      {"c_000001_000000.dpx", "c_000001"},
      // A number that ends in zeros but is not all zeros: the digits before
      // the zeros end the name, the take counts from frame 0.
      {"shot100000.dpx", "shot1"},
      {"shot0100.dpx", "shot01"},
      // The exporter's reading of a name of digits only.
      {"0000.dpx", "0"},
      {"5.dpx", "5"},
      {"_0000.dpx", "_"},
      // No frame of an image sequence: the whole name.
      {"c.mov", "c"},
      {"c.wav", "c"},
      {"take.1.mov", "take.1"},
      {"still.dpx", "still"},
      {"notes12.txt", "notes12"},
  };
  for (const auto& [name, clip] : cases) EXPECT_EQ(host::ClipOfFirstFile(name), clip) << name;
}

class TakeFilesTest : public TempDirTest {
 protected:
  // A folder of files: "sidecar:NAME" makes a side-car naming NAME as its
  // first file, anything else is a file's bytes.
  void Fill(const std::map<std::string, std::string>& files) const {
    for (const auto& [name, what] : files) {
      std::ofstream out(dir_ / name, std::ios::binary);
      if (what.rfind("sidecar:", 0) == 0) {
        out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?><QORFileData version=\"1.0\">"
               "<MasterClip>"
            << what.substr(8) << "</MasterClip></QORFileData>";
      } else {
        out << what;
      }
    }
  }
  static TakeNames Take(std::vector<std::string> writes, std::string clip,
                        std::vector<std::string> clipFiles = {}) {
    TakeNames take;
    take.files = std::move(writes);
    take.clip = std::move(clip);
    take.clipFiles = std::move(clipFiles);
    return take;
  }
};

TEST_F(TakeFilesTest, ReplacesTheDeclaredTakesOfItsClipAndNothingThatLooksLikeThem) {
  // Clip "shot" (three DPX frames, side-car, sound) among neighbours.
  const std::map<std::string, std::string> shot = {
      {"shot0000.dpx", "f0"}, {"shot0001.dpx", "f1"},
      {"shot0002.dpx", "f2"}, {"shot0000.qor", "sidecar:shot0000.dpx"},
      {"shot.wav", "sound"},
  };
  struct Case {
    const char* name;
    std::map<std::string, std::string> neighbours;
    TakeNames take;
    std::vector<std::string> replaced;
  };
  const std::vector<std::string> shotTake = {"shot.wav", "shot0000.dpx", "shot0001.dpx",
                                             "shot0002.dpx", "shot0000.qor"};
  const Case cases[] = {
      {"a user's stills with the clip's name and digits",
       {{"shot1.tif", "still"}, {"shot2019.tif", "still"}, {"shot0005.dpx", "still"}},
       Take({"shot0000.tif", "shot0001.tif", "shot0000.qor", "shot.wav"}, "shot"),
       shotTake},
      {"another clip's sound and side-car",
       {{"shot_A2_0000.dpx", "a"},
        {"shot_A2_0000.qor", "sidecar:shot_A2_0000.dpx"},
        {"shot_A2.wav", "its sound"}},
       Take({"shot0000.tif", "shot0000.qor"}, "shot"),
       shotTake},
      {"a clip whose name ends in a digit, new beside shot",
       {{"shot100000.dpx", "a"},
        {"shot100001.dpx", "b"},
        {"shot100000.qor", "sidecar:shot100000.dpx"},
        {"shot1.wav", "its sound"}},
       Take({"shot10000.tif", "shot10000.qor", "shot1.wav"}, "shot1"),
       {"shot1.wav", "shot100000.dpx", "shot100001.dpx", "shot100000.qor"}},
      {"a clip whose name ends in a digit, beside a new shot",
       {{"shot100000.dpx", "a"},
        {"shot100000.qor", "sidecar:shot100000.dpx"},
        {"shot1.wav", "its sound"}},
       Take({"shot0000.tif", "shot0000.qor", "shot.wav"}, "shot"),
       shotTake},
      {"frames no side-car declares",
       {{"shot0009.dpx", "a"}, {"shot00000.tif", "b"}, {"shot0000.tif", "a name it writes"}},
       Take({"shot0000.tif", "shot0000.qor"}, "shot"),
       {"shot.wav", "shot0000.dpx", "shot0001.dpx", "shot0002.dpx", "shot0000.qor",
        "shot0000.tif"}},
      {"a side-car that names a file elsewhere or nothing",
       {{"x0000.qor", "sidecar:../shot0000.dpx"}, {"y.qor", "not a side-car"}},
       Take({"shot0000.tif"}, "shot"),
       shotTake},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    Fill(shot);
    Fill(c.neighbours);
    const std::vector<std::string> replaced = host::ReplacedFiles(dir_, c.take);
    EXPECT_EQ(std::set<std::string>(replaced.begin(), replaced.end()),
              std::set<std::string>(c.replaced.begin(), c.replaced.end()));
  }
}

TEST_F(TakeFilesTest, AClipsSoundIsItsTracksLessThoseAnotherClipDeclares) {
  Fill({{"c.qor", "sidecar:c_000000.dpx"},
        {"c_000000.qor", "sidecar:c_000000.dpx"},
        {"c_000000.dpx", "f0"},
        {"c_000001.dpx", "f1"},
        {"c.wav", "track 1"},
        {"c_A2.wav", "track 2 or clip c_A2's"},
        {"c_A3.wav", "track 3"},
        {"c_A5.wav", "after a gap: no track of c"},
        {"c_A2.qor", "sidecar:c_A2_000000.dpx"},
        {"c_A2_000000.dpx", "f0 of c_A2"},
        {"c_000001.qor", "sidecar:c_000001_000000.dpx"},
        {"c_000001_000000.dpx", "f0 of c_000001"},
        {"c_000001.wav", "sound of c_000001"}});
  const TakeNames movie = Take({"c.mov"}, "c", {"c.mov", "c.qor", "c.wav"});
  EXPECT_EQ(host::ReplacedFiles(dir_, movie),
            (std::vector<std::string>{"c.qor", "c.wav", "c_000000.dpx", "c_000001.dpx",
                                      "c_000000.qor", "c_A3.wav"}));
  // Without a clip of that name beside it, the second track is the clip's.
  fs::remove(dir_ / "c_A2.qor");
  EXPECT_EQ(host::ReplacedFiles(dir_, movie),
            (std::vector<std::string>{"c.qor", "c.wav", "c_000000.dpx", "c_000001.dpx",
                                      "c_000000.qor", "c_A2.wav", "c_A3.wav"}));
}

// A take that writes the first file or side-car of an older take replaces
// it whole, whatever clip its name reads as: the older take would
// otherwise run on into the new one's frames.
TEST_F(TakeFilesTest, AnOlderTakeWhoseFirstFileItWritesGoesWhole) {
  Fill({{"shot0100.dpx", "a"},
        {"shot0101.dpx", "b"},
        {"shot0102.dpx", "c"},
        {"shot0100.qor", "sidecar:shot0100.dpx"}});
  EXPECT_EQ(
      host::ReplacedFiles(dir_, Take({"shot0100.dpx"}, "shot")),
      (std::vector<std::string>{"shot0100.dpx", "shot0101.dpx", "shot0102.dpx", "shot0100.qor"}));
  EXPECT_EQ(host::ReplacedFiles(dir_, Take({"shot0000.dpx"}, "shot")), std::vector<std::string>{});
}

TEST_F(TakeFilesTest, TheRefusalNamesWhatWouldBeReplaced) {
  const fs::path d = "/d";
  EXPECT_EQ(host::ReplacedFilesText(d, {"x0000.dpx"}, "x0000.tif"),
            "/d/x0000.dpx exists; --overwrite replaces it");
  EXPECT_EQ(host::ReplacedFilesText(d, {"x.wav", "x0000.dpx"}, "x0000.dpx"),
            "/d/x0000.dpx exists; --overwrite replaces it and 1 more file of the take (x.wav)");
  EXPECT_EQ(host::ReplacedFilesText(
                d, {"x.wav", "x0000.dpx", "x0001.dpx", "x0002.dpx", "x0003.dpx", "x0000.qor"},
                "x0000.tif"),
            "/d/x.wav exists; --overwrite replaces it and 5 more files of the take (x0000.dpx, "
            "x0001.dpx, x0002.dpx, x0003.dpx, ...)");
}

TEST_F(TakeFilesTest, NamesHeldByAFolderCannotTakeTheTake) {
  fs::create_directories(dir_ / "c.mov");
  Fill({{"c.wav", "sound"}});
  EXPECT_EQ(host::NamesTakenByOther(dir_, Take({"c.mov"}, "c", {"c.mov", "c.qor", "c.wav"})),
            std::vector<std::string>{"c.mov"});
  // A folder of the clip's own names that the take does not write is no
  // obstacle.
  EXPECT_EQ(host::NamesTakenByOther(dir_, Take({"c.wav"}, "c", {"c.mov"})),
            std::vector<std::string>{});
}

}  // namespace

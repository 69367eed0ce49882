// qor-host driving the real exporter module: it finds the module of its
// own build, lists the file types and the settings a type offers.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "media/pn_media_registry.h"

#include "tool_runner.h"

namespace {

TEST(QorHostWithExporter, ListsTheFileTypesOfTheModuleItWasBuiltWith) {
  // No --module: the program finds the exporter of its own build.
  std::string command = Quote(QOR_HOST_PROGRAM);
  command += " export --list-types";
  const ToolRun r = RunTool(command);
  ASSERT_EQ(r.status, 0) << r.out;
  // A line per exported format of the registry; these, in this order.
  int exported = 0;
  while (PnMediaExportedFormat(exported)) ++exported;
  const std::vector<std::string> lines = Lines(r.out);
  EXPECT_EQ(lines.size(), size_t(exported)) << r.out;
  EXPECT_TRUE(
      HoldsInOrder(lines, {"MooV  mov   QOR QuickTime Movie", "DPX   dpx   QOR DPX Sequence",
                           "CIN   cin   QOR Cineon Sequence", "TIFF  tif   QOR TIFF Sequence",
                           "TPIC  tga   QOR TGA Sequence", "YUV   yuv   QOR YUV Sequence",
                           "DIBB  bmp   QOR BMP Sequence"}))
      << r.out;
}

TEST(QorHostWithExporter, SettingsAreChosenByCodeNumberOrLabel) {
  // Built up in place: GCC 12 misreads chains of temporaries here as
  // copies out of bounds.
  std::string base = Quote(QOR_HOST_PROGRAM);
  base.append(" export --module ")
      .append(Quote(QOR_EXPORTER_MODULE))
      .append(" --type dpx --list-params");
  std::string chosen = base;
  chosen.append(
      " --param ADBEVideoCodec=11rb --param QORFrameRate='29.97 fps' --param QORVideoResolution=7");
  const ToolRun r = RunTool(chosen);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NE(r.out.find("ADBEVideoCodec       \"Codec\"                = '11rb'"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("QORFrameRate         \"Frame Rate\"           = 14"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("QORVideoResolution   \"Resolution\"           = 7"), std::string::npos)
      << r.out;
  // The YUV settings are greyed out for an RGB codec.
  EXPECT_NE(r.out.find("= 0  (disabled)"), std::string::npos) << r.out;
  // A codec the type does not offer is refused with the type's choices.
  const ToolRun bad = RunTool(base + " --param ADBEVideoCodec=2vuy");
  EXPECT_EQ(bad.status, 2);
  EXPECT_NE(bad.out.find("'10rl'"), std::string::npos) << bad.out;
}

}  // namespace

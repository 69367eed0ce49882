/*
 * Checks that clip data and file metadata survive the way into an XML side-car and back, and that
 * the reader copes with partial, broken and hostile documents. The writing tests build records
 * with FullMeta and ClipData and inspect the document with xmllint, so a mistake shared by writer
 * and reader cannot hide there. The reading tests need no tool: they hand written or hand-built
 * strings to QORXmlreaderMemory and compare the records it fills. The hostile test also swaps
 * libxml2's process-wide entity loader for one that records requests, and must put the old one
 * back.
 */
#include "foundation/pn_qor_xml.h"

#include <gtest/gtest.h>
#include <libxml/parserInternals.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "foundation/temp_dir.h"
#include "foundation/xml_tool.h"

// Integer fields of the packed records are compared by value (+field):
// gtest takes its arguments by reference, which a packed field cannot give.

namespace {

// The record is zeroed first, so the bytes behind each string's terminator are known and the
// round-trip test can compare whole records with memcmp. Values such as 30000 and "R042" differ
// from the defaults 24000 and "untitled", which shows whether a field was really carried. The
// texts include <, &, quotes and a UTF-8 letter to exercise escaping, and the empty
// alternateReelName shows that an empty text is kept rather than replaced by a default.
PnFileMetaData FullMeta() {
  PnFileMetaData m{};
  m.flags = kPnMetaAllGroups;
  m.timeCode = 0x12345601;
  m.userBits = 0xDEADBEEF;
  m.timeCodeType = kPnTimeCodeType30;
  m.dropFrame = 1;
  m.timeCodeScale = 30000;
  m.timeCodeRate = 1001;
  std::strcpy(m.project, "Harbour <night> & day");
  std::strcpy(m.reelName, "R042");
  std::strcpy(m.description, "Caf\xc3\xa9 \"scene\"");
  std::strcpy(m.scene, "12A");
  std::strcpy(m.shot, "3");
  std::strcpy(m.take, "7");
  auto& h = m.hostMetaData;
  std::strcpy(h.originTimeCode, "01:02:03:04");
  h.originTimeCodeScale = 25000;
  h.originTimeCodeRate = 1000;
  std::strcpy(h.alternateTimeCode, "05;06;07;08");
  h.alternateTimeCodeScale = 60000;
  h.alternateTimeCodeRate = 1001;
  std::strcpy(h.originReelName, "ORIG");
  std::strcpy(h.alternateReelName, "");
  std::strcpy(h.comment, "first pass");
  h.dataType = 5;
  return m;
}

// Pixel aspect and field type are fixed, so that tests built on this vary only the rate pair.
PnQORFileData ClipData(int32_t scale, int32_t rate) {
  PnQORFileData d{};
  d.parNum = 10;
  d.parDen = 11;
  d.timeScale = scale;
  d.timeRate = rate;
  d.fieldType = 2;
  return d;
}

// A failed write is reported by EXPECT and the document is still returned, so the calling test
// goes on and may report further failures from the same cause.
std::string Write(const PnFileMetaData& m, const std::string& clip = "take1_000000.dpx") {
  std::string doc;
  EXPECT_EQ(QORXmlwriterMemory(clip, ClipData(30000, 1001), m, doc), 0);
  return doc;
}

// ------------------------------------------------------------------ writing

class SideCarXmlTool : public TempDirTest {
 protected:
  // GTEST_SKIP returns from SetUp at once, so no folder is prepared and gtest does not run the
  // test body.
  void SetUp() override {
    if (!XmlTool::Available()) GTEST_SKIP() << "xmllint is not installed";
    TempDirTest::SetUp();
  }
  // Writes a file of the test's folder and returns its path.
  std::string Put(const std::string& name, const std::string& content) {
    WriteText(name, content);
    return Path(name);
  }
};

// The order of the children is checked as well as their presence, because the reader depends on
// it: an unknown element in TimeScale's place costs it the rate pair and the field type.
TEST_F(SideCarXmlTool, WrittenDocumentIsWellFormedAndInOrder) {
  const std::string doc = Write(FullMeta());
  EXPECT_EQ(doc.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>", 0), 0u) << doc;
  const auto file = Put("clip.qor", doc);
  EXPECT_TRUE(XmlTool::WellFormed(file)) << doc;

  struct Group {
    const char* path;
    const char* children;
  };
  const Group groups[] = {
      {"/QORFileData",
       "MasterClip,PARNum,PARDen,TimeScale,TimeRate,FieldType,FileDataFlags,TimeCode,KeyKode,"
       "LogInfo,PPro2MetaData"},
      {"/QORFileData/TimeCode", "TC,UserBits,TimeCodeType,DF,TCScale,TCRate"},
      {"/QORFileData/KeyKode", "FilmID,FilmType,FilmOffset,FilmPrefix,FilmCount"},
      {"/QORFileData/LogInfo", "Project,ReelName,Description,Scene,Shot,Take"},
      {"/QORFileData/PPro2MetaData",
       "OrgTC,OrgTCScale,OrgTCRate,OrgReelName,AltTC,AltTCScale,AltTCRate,AltReelName,Comment,"
       "DataType"},
  };
  for (const auto& g : groups) EXPECT_EQ(XmlTool::ChildNames(file, g.path), g.children) << g.path;
  EXPECT_EQ(XmlTool::Values(file, {"/QORFileData/@version", "/QORFileData/TimeCode/@version",
                                   "/QORFileData/KeyKode/@version", "/QORFileData/LogInfo/@version",
                                   "/QORFileData/PPro2MetaData/@version"}),
            "1.0|1.0|1.0|1.0|1.0");
}

// Every field is written as the caller gave it when its flag is set, and as
// the reader's default when it is not.
TEST_F(SideCarXmlTool, FieldsAreWrittenAsGiven) {
  // clang-format off
  const std::vector<std::string> paths = {
      "MasterClip", "PARNum", "PARDen", "TimeScale", "TimeRate", "FieldType", "FileDataFlags",
      "TimeCode/TC", "TimeCode/UserBits", "TimeCode/TimeCodeType", "TimeCode/DF",
      "TimeCode/TCScale", "TimeCode/TCRate", "KeyKode/FilmPrefix", "LogInfo/Project",
      "LogInfo/ReelName", "LogInfo/Description", "LogInfo/Scene", "LogInfo/Shot", "LogInfo/Take",
      "PPro2MetaData/OrgTC", "PPro2MetaData/OrgTCScale", "PPro2MetaData/OrgTCRate",
      "PPro2MetaData/OrgReelName", "PPro2MetaData/AltTC", "PPro2MetaData/AltTCScale",
      "PPro2MetaData/AltTCRate", "PPro2MetaData/AltReelName", "PPro2MetaData/Comment",
      "PPro2MetaData/DataType"};
  // clang-format on
  std::vector<std::string> full;
  // The order of paths must match the order of the bar-separated values in the cases below, since
  // Values returns one joined string.
  for (const auto& p : paths) full.push_back("/QORFileData/" + p);

  struct Case {
    uint32_t flags;
    const char* values;
  };
  // The flags steer the log texts and the host block: 136 is 8 + 128, the reel name and the take,
  // so only R042 and 7 replace the defaults in that row. The time-code group comes out the same in
  // all three rows, even with flags 0. Its numbers are decimal: 0x12345601 is 305419777 and
  // 0xDEADBEEF is 3735928559.
  const Case cases[] = {
      {kPnMetaAllGroups,
       "take1_000000.dpx|10|11|30000|1001|2|511|305419777|3735928559|2|1|30000|1001|000000|"
       "Harbour <night> & day|R042|Caf\xc3\xa9 \"scene\"|12A|3|7|01:02:03:04|25000|1000|ORIG|"
       "05;06;07;08|60000|1001||first pass|5"},
      {0,
       "take1_000000.dpx|10|11|30000|1001|2|0|305419777|3735928559|2|1|30000|1001|000000|"
       "none|untitled|none|1|1|1|00:00:00:00|24000|1001|untitled|00:00:00:00|24000|1001|"
       "untitled|none|1"},
      {kPnMetaReelName | kPnMetaTake,
       "take1_000000.dpx|10|11|30000|1001|2|136|305419777|3735928559|2|1|30000|1001|000000|"
       "none|R042|none|1|1|7|00:00:00:00|24000|1001|untitled|00:00:00:00|24000|1001|"
       "untitled|none|1"},
  };
  for (const auto& c : cases) {
    PnFileMetaData m = FullMeta();
    m.flags = c.flags;
    const auto file = Put("clip.qor", Write(m));
    EXPECT_EQ(XmlTool::Values(file, full), c.values) << c.flags;
  }
}

// The byte 0xFF is not valid UTF-8 and the control character 0x07 is not allowed in XML 1.0, so
// each of these texts becomes empty while the rest of the document is still written. The
// unterminated take must stop at the end of its 32-byte field instead of running into the next
// one.
TEST_F(SideCarXmlTool, TextsTheDocumentCannotHoldAreWrittenEmpty) {
  PnFileMetaData m = FullMeta();
  std::strcpy(m.project, "bad \xff byte");
  std::strcpy(m.scene, "bell\x07");
  std::memset(m.take, 'T', sizeof m.take);  // no terminator within the field
  const auto file = Put("clip.qor", Write(m));
  EXPECT_TRUE(XmlTool::WellFormed(file));
  EXPECT_EQ(XmlTool::Values(file, {"/QORFileData/LogInfo/Project", "/QORFileData/LogInfo/Scene",
                                   "/QORFileData/LogInfo/Take"}),
            "||" + std::string(32, 'T'));
  // A master clip name that cannot be held fails the write instead of
  // leaving a side-car that no reader could open.
  std::string doc = "x";
  EXPECT_EQ(QORXmlwriterMemory("a\x01.dpx", ClipData(25000, 1000), m, doc), kPnErrFailure);
  // The string held "x" before the call, so this shows that a failed write clears the output
  // rather than leaving it untouched.
  EXPECT_TRUE(doc.empty());
}

// ------------------------------------------------------------------ reading

TEST(SideCarXml, WrittenDocumentReadsBack) {
  const PnFileMetaData m = FullMeta();
  const std::string doc = Write(m);
  std::string clip;
  PnQORFileData d;
  // The record starts uninitialised, so the memcmp below passes only if the reader sets every
  // byte, including those behind the terminators.
  PnFileMetaData r;
  ASSERT_EQ(QORXmlreaderMemory(doc.data(), int(doc.size()), clip, d, r), 0);
  EXPECT_EQ(clip, "take1_000000.dpx");
  EXPECT_EQ(+d.parNum, 10);
  EXPECT_EQ(+d.parDen, 11);
  EXPECT_EQ(+d.timeScale, 30000);
  EXPECT_EQ(+d.timeRate, 1001);
  EXPECT_EQ(+d.fieldType, 2);
  // Everything the document carries comes back byte for byte; the key code
  // is not carried.
  PnFileMetaData want = m;
  std::memset(want.keyCode, 0, sizeof want.keyCode);
  // FullMeta leaves the header fields at zero, while the reader fills them in; without this call
  // the two records would differ there.
  PnSetFileMetaDataHeader(&want);
  EXPECT_EQ(std::memcmp(&r, &want, sizeof r), 0);
  EXPECT_EQ(+r.flags, kPnMetaAllGroups);
  EXPECT_STREQ(r.hostMetaData.alternateReelName, "");
  EXPECT_EQ(+r.hostMetaData.alternateTimeCodeRate, 1001);
  EXPECT_EQ(+r.hostMetaData.dataType, 5);
}

TEST(SideCarXml, RatePairsAreNormalisedAndChecked) {
  struct Case {
    int32_t scale, rate, readScale, readRate;
  };
  // Equivalent spellings come back as one standard pair: 2997/100 is 29.97 and becomes 30000/1001,
  // 2997/125 is 23.976 and becomes 24000/1001. The ratio alone does not decide, since 14985/1001
  // is about 14.97 yet becomes 15000/1001, about 14.985. A pair that is not accepted, such as
  // 48000/1000, comes back as -1 in both halves, never in one.
  const Case cases[] = {
      // clang-format off
      {2997, 100, 30000, 1001}, {30, 1, 30000, 1000},     {2997, 125, 24000, 1001},
      {14985, 1001, 15000, 1001}, {30, 1001, -1, -1},     {25000, 1001, -1, -1},
      {48000, 1000, -1, -1},    {60000, 1001, 60000, 1001},
      // clang-format on
  };
  for (const auto& c : cases) {
    std::string doc;
    ASSERT_EQ(QORXmlwriterMemory("a.dpx", ClipData(c.scale, c.rate), FullMeta(), doc), 0);
    std::string clip;
    PnQORFileData d;
    PnFileMetaData r;
    ASSERT_EQ(QORXmlreaderMemory(doc.data(), int(doc.size()), clip, d, r), 0);
    EXPECT_EQ(+d.timeScale, c.readScale) << c.scale << "/" << c.rate;
    EXPECT_EQ(+d.timeRate, c.readRate) << c.scale << "/" << c.rate;
  }
}

// Hand-written side-cars, one per way the reader fills in what a document
// lacks.
struct ReadCase {
  const char* name;
  const char* body;  // the root's children
  // In the scale, the rate and the field type, -1 means that no usable value was found; the two
  // aspect numbers fall back to 1 instead.
  int32_t parNum, parDen, timeScale, timeRate, fieldType;
  uint32_t flags;
  uint32_t tcScale;  // 24000 when the time-code group took its defaults
  const char* reel;
  const char* comment;  // "none" when the host block took its defaults
};

// 25000/1000 is used because it differs in both numbers from the default 24000/1001, so the test
// can tell a group that was read from one that was defaulted.
const char* const kTC =
    "<TimeCode version='1.0'><TC>1</TC><UserBits>2</UserBits><TimeCodeType>1</TimeCodeType>"
    "<DF>0</DF><TCScale>25000</TCScale><TCRate>1000</TCRate></TimeCode>";
// Two children are enough for the reader to accept the group; the missing ones keep their presets,
// such as "none" for the description and "1" for the take.
const char* const kLog = "<LogInfo><Project>P</Project><ReelName>REEL</ReelName></LogInfo>";
// DataType is left out, so it keeps its preset of 1 even when the rest of the block is read.
const char* const kHost =
    "<PPro2MetaData><OrgTC>a</OrgTC><OrgTCScale>1</OrgTCScale><OrgTCRate>2</OrgTCRate>"
    "<OrgReelName>b</OrgReelName><AltTC>c</AltTC><AltTCScale>3</AltTCScale>"
    "<AltTCRate>4</AltTCRate><AltReelName>d</AltReelName><Comment>C</Comment>"
    "</PPro2MetaData>";

std::string Doc(const std::string& body) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?><QORFileData version=\"1.0\">" + body +
         "</QORFileData>";
}

TEST(SideCarXml, EachDefaultPathOfTheReader) {
  const std::string head = "<MasterClip>m.dpx</MasterClip><PARNum>4</PARNum><PARDen>3</PARDen>";
  const std::string rate = "<TimeScale>25000</TimeScale><TimeRate>1000</TimeRate>";
  const std::string upToFlags =
      head + rate + "<FieldType>1</FieldType><FileDataFlags>258</FileDataFlags>";
  const std::string full = upToFlags + kTC + "<KeyKode/>" + kLog + kHost;
  // Entry i is the document body for cases[i], so both arrays must be changed together and kept in
  // the same order.
  const std::string s[] = {
      full,
      "<MasterClip>m.dpx</MasterClip>",
      "<MasterClip>m.dpx</MasterClip><PARNum>4</PARNum>",
      head,
      head + "<TimeScale>25000</TimeScale>",
      head + "<TimeRate>1000</TimeRate><FieldType>1</FieldType>",
      head + "<Other>1</Other>" + rate + "<FieldType>1</FieldType>",
      head + rate + "<FieldType>5</FieldType>",
      "<MasterClip>m.dpx</MasterClip><PARNum>x</PARNum><PARDen>3</PARDen>"
      "<TimeScale>abc</TimeScale><FieldType>0</FieldType>",
      upToFlags,
      upToFlags + "<TimeCode><TC>1</TC><UserBits>2</UserBits><DF>0</DF></TimeCode><KeyKode/>" +
          kLog + kHost,
      upToFlags + kTC + "<KeyKode/><LogInfo><Project>P</Project></LogInfo>" + kHost,
      upToFlags + kTC + "<KeyKode/><Other/>" + kHost,
      upToFlags + kTC + "<KeyKode/>" + kLog +
          "<PPro2MetaData><OrgTC>a</OrgTC><OrgTCScale>1</OrgTCScale></PPro2MetaData>",
      upToFlags + kTC + "<KeyKode/>" + kLog,
      "<Lead/>" + full,
  };
  // A lone PARNum of 4 is dropped and the aspect stays 1/1, but an unreadable PARNum beside a good
  // PARDen gives 1/3. Leaving TimeScale out loses only the rate pair. A document that ends after
  // FileDataFlags reports flags 0 despite the 258 it holds. A LogInfo with one child resets all
  // the checked metadata, even a readable time code and host block, whereas another element in its
  // place costs only the log texts. An incomplete host block is dropped whole. One element may
  // stand before MasterClip.
  const ReadCase cases[] = {
      {"complete", nullptr, 4, 3, 25000, 1000, 1, 258, 25000, "REEL", "C"},
      {"ends after MasterClip", nullptr, 1, 1, -1, -1, -1, 0, 24000, "untitled", "none"},
      {"ends after PARNum", nullptr, 1, 1, -1, -1, -1, 0, 24000, "untitled", "none"},
      {"ends after PARDen", nullptr, 4, 3, -1, -1, -1, 0, 24000, "untitled", "none"},
      {"ends after TimeScale", nullptr, 4, 3, -1, -1, -1, 0, 24000, "untitled", "none"},
      {"no TimeScale", nullptr, 4, 3, -1, -1, 1, 0, 24000, "untitled", "none"},
      {"unknown in TimeScale's place", nullptr, 4, 3, -1, -1, -1, 0, 24000, "untitled", "none"},
      {"field type out of range", nullptr, 4, 3, 25000, 1000, -1, 0, 24000, "untitled", "none"},
      {"elements without numbers", nullptr, 1, 3, -1, -1, 0, 0, 24000, "untitled", "none"},
      {"ends after FileDataFlags", nullptr, 4, 3, 25000, 1000, 1, 0, 24000, "untitled", "none"},
      {"time-code group incomplete", nullptr, 4, 3, 25000, 1000, 1, 258, 24000, "REEL", "C"},
      {"LogInfo with one child", nullptr, 4, 3, 25000, 1000, 1, 0, 24000, "untitled", "none"},
      {"LogInfo missing", nullptr, 4, 3, 25000, 1000, 1, 258, 25000, "untitled", "C"},
      {"host block without Comment", nullptr, 4, 3, 25000, 1000, 1, 258, 25000, "REEL", "none"},
      {"host block missing", nullptr, 4, 3, 25000, 1000, 1, 258, 25000, "REEL", "none"},
      {"MasterClip second", nullptr, 4, 3, 25000, 1000, 1, 258, 25000, "REEL", "C"},
  };
  // This catches a case added to one array only, but not two entries swapped.
  static_assert(std::size(cases) == std::size(s));
  for (size_t i = 0; i < std::size(cases); ++i) {
    const auto& c = cases[i];
    SCOPED_TRACE(c.name);
    const std::string doc = Doc(s[i]);
    std::string clip;
    PnQORFileData d;
    PnFileMetaData m;
    ASSERT_EQ(QORXmlreaderMemory(doc.data(), int(doc.size()), clip, d, m), 0);
    EXPECT_EQ(clip, "m.dpx");
    EXPECT_EQ(+d.parNum, c.parNum);
    EXPECT_EQ(+d.parDen, c.parDen);
    EXPECT_EQ(+d.timeScale, c.timeScale);
    EXPECT_EQ(+d.timeRate, c.timeRate);
    EXPECT_EQ(+d.fieldType, c.fieldType);
    EXPECT_EQ(+m.flags, c.flags);
    EXPECT_EQ(+m.timeCodeScale, c.tcScale);
    // Scale and rate are defaulted together: 24000 goes with 1001, and the 25000 of kTC goes with
    // 1000.
    EXPECT_EQ(+m.timeCodeRate, c.tcScale == 24000 ? 1001u : 1000u);
    EXPECT_STREQ(m.reelName, c.reel);
    EXPECT_STREQ(m.hostMetaData.comment, c.comment);
    // The comment serves as the sign that the whole block was accepted. In the case without
    // Comment the document does hold OrgTC "a", yet the default must show, which proves the block
    // is taken whole or not at all.
    const bool hostRead = std::strcmp(c.comment, "C") == 0;
    EXPECT_STREQ(m.hostMetaData.originTimeCode, hostRead ? "a" : "00:00:00:00");
    EXPECT_EQ(+m.hostMetaData.originTimeCodeScale, hostRead ? 1 : 24000);
    // What no document here carries keeps the reader's presets.
    EXPECT_STREQ(m.description, "none");
    EXPECT_STREQ(m.take, "1");
    EXPECT_EQ(+m.hostMetaData.dataType, 1);
    // The header fields are not in the document; the reader has to set them itself, whichever
    // defaults it took.
    EXPECT_EQ(+m.version, 1);
    EXPECT_EQ(+m.recordSize, 4096u);
    EXPECT_EQ(+m.marker, 0x12345678u);
  }
}

// The document also ends after LogInfo, so the time-code group is kept although there is no host
// block.
TEST(SideCarXml, TimeCodeTypeAboveTwentyFiveReadsAsThirty) {
  const std::string doc =
      Doc("<MasterClip>m</MasterClip><PARNum>1</PARNum><PARDen>1</PARDen><TimeScale>1</TimeScale>"
          "<TimeRate>1</TimeRate><FieldType>0</FieldType><FileDataFlags>2</FileDataFlags>"
          "<TimeCode><TC>-5</TC><UserBits>0</UserBits><TimeCodeType>7</TimeCodeType><DF>1</DF>"
          "<TCScale>30000</TCScale><TCRate>1001</TCRate></TimeCode><KeyKode/>" +
          std::string(kLog));
  std::string clip;
  PnQORFileData d;
  PnFileMetaData m;
  ASSERT_EQ(QORXmlreaderMemory(doc.data(), int(doc.size()), clip, d, m), 0);
  EXPECT_EQ(+m.timeCodeType, kPnTimeCodeType30);
  // The field is an unsigned 32-bit number, so the -5 in the document wraps to 4294967291, which
  // is 0xFFFFFFFB.
  EXPECT_EQ(+m.timeCode, 0xFFFFFFFBu);
  EXPECT_EQ(+m.dropFrame, 1);
}

// The reader goes by the order of elements, so the blank text and comment nodes between them must
// not count as places. Numbers may have blanks around them or stand in a CDATA section, and the
// root needs no version attribute.
TEST(SideCarXml, BlanksAndCommentsTakeNoPlace) {
  const std::string doc =
      "<?xml version=\"1.0\"?>\n<QORFileData>\n  <!-- written by hand -->\n"
      "  <MasterClip>m.dpx</MasterClip>\n  <PARNum> 4 </PARNum>\n  <PARDen>3</PARDen>\n"
      "  <TimeScale>24000</TimeScale>\n  <TimeRate>1001</TimeRate>\n"
      "  <FieldType><![CDATA[2]]></FieldType>\n</QORFileData>\n";
  std::string clip;
  PnQORFileData d;
  PnFileMetaData m;
  ASSERT_EQ(QORXmlreaderMemory(doc.data(), int(doc.size()), clip, d, m), 0);
  EXPECT_EQ(+d.parNum, 4);
  EXPECT_EQ(+d.timeScale, 24000);
  EXPECT_EQ(+d.timeRate, 1001);
  EXPECT_EQ(+d.fieldType, 2);
}

TEST(SideCarXml, DocumentsWithoutAMasterClipFail) {
  // The master clip is the one thing without a default: it must be present, not empty and no later
  // than the second element, so <A/><B/> before it already fails. The next two documents hold a
  // usable name but are not well-formed, and the parse must fail rather than be repaired.
  const std::string docs[] = {
      Doc("<PARNum>1</PARNum><PARDen>1</PARDen>"),
      Doc("<MasterClip></MasterClip><PARNum>1</PARNum>"),
      Doc("<A/><B/><MasterClip>m</MasterClip>"),
      "<QORFileData><MasterClip>m</MasterClip><PARNum>1</PARDen></QORFileData>",
      "<QORFileData><MasterClip>m</MasterClip>",
      "not xml at all",
      "",
  };
  for (const auto& doc : docs) {
    // The name is preset so that the check below shows that a failed read clears it.
    std::string clip = "x";
    PnQORFileData d;
    PnFileMetaData m;
    EXPECT_EQ(QORXmlreaderMemory(doc.data(), int(doc.size()), clip, d, m), kPnErrFailure) << doc;
    EXPECT_TRUE(clip.empty());
  }
}

// ------------------------------------------------------------------ hostile input

// Records every external resource libxml2 is asked to load.
std::vector<std::string> gLoaded;
// This must be set before RecordingLoader is installed, because the recorder passes each request
// on through it.
xmlExternalEntityLoader gDefaultLoader;
// Either argument may be null, so the URL, then the public identifier, then "?" is recorded; each
// request leaves an entry. Passing it on keeps libxml2's behaviour as it would be without the
// recorder.
xmlParserInputPtr RecordingLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
  gLoaded.push_back(url ? url : (id ? id : "?"));
  return gDefaultLoader(url, id, ctxt);
}

// Hostile side-cars are refused or read with every entity left out, and
// the reader never asks for a file or a URL.
class SideCarXmlHostile : public TempDirTest {};

// Each document declares entities in its DOCTYPE and uses one in its content. Two things are
// checked: the loader was not called, and no marker text reached the record. The markers SECRET
// and lol occur in no legitimate value here, so finding one means that an entity was expanded.
TEST_F(SideCarXmlHostile, EntitiesAndExternalResourcesAreNeverPulledIn) {
  WriteText("secret.txt", "SECRET-CONTENT");
  WriteText("ext.dtd", "<!ENTITY leak \"SECRET-CONTENT\">");
  const auto secret = Path("secret.txt");
  const auto dtd = Path("ext.dtd");
  const std::string xxe = "<!ENTITY xxe SYSTEM \"file://" + secret + "\">";
  // Each level repeats the one below ten times, so a full expansion of &lol3; would hold 10 x 10 x
  // 10 = 1000 copies of the lol text.
  const std::string laughs =
      "<!ENTITY lol \"lollollollollollollollollollol\">"
      "<!ENTITY lol1 \"&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;&lol;\">"
      "<!ENTITY lol2 \"&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;&lol1;\">"
      "<!ENTITY lol3 \"&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;&lol2;\">";
  struct Case {
    const char* name;
    std::string doctype;
    const char* masterClip;
    const char* inText;  // placed in the reel name, the origin time code and the comment
    // When set, an error result is accepted as well as a read with the entity left out. When
    // clear, the document must be read.
    bool mayRefuse;
  };
  // With &xxe; left out as the master clip, the name is empty, and an empty name is refused; that
  // is why this case may fail. If it were read after all, the check for "m.dpx" would still catch
  // it.
  const Case cases[] = {
      {"local file entity", "<!DOCTYPE QORFileData [" + xxe + "]>", "m.dpx", "&xxe;", false},
      {"local file entity as master clip", "<!DOCTYPE QORFileData [" + xxe + "]>", "&xxe;", "",
       true},
      {"external subset", "<!DOCTYPE QORFileData SYSTEM \"" + dtd + "\">", "m.dpx", "&leak;", true},
      {"external parameter entity",
       "<!DOCTYPE QORFileData [<!ENTITY % ext SYSTEM \"file://" + dtd +
           "\"> %ext; <!ENTITY % remote SYSTEM \"http://127.0.0.1:9/x.dtd\"> %remote;]>",
       "m.dpx", "&leak;", true},
      {"nested entities", "<!DOCTYPE QORFileData [" + laughs + "]>", "m.dpx", "&lol3;", true},
  };
  // The loader is global to libxml2, so it is saved here and restored after the loop. The loop
  // uses only EXPECT checks: an ASSERT would return early and leave the recorder in place for
  // later tests.
  gDefaultLoader = xmlGetExternalEntityLoader();
  xmlSetExternalEntityLoader(RecordingLoader);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string in = c.inText;
    // The groups are complete enough for the reader to accept LogInfo and the host block.
    // Otherwise both would take their defaults, and the entity's place in the text would not be
    // tested.
    const std::string doc =
        "<?xml version=\"1.0\"?>" + c.doctype + "<QORFileData><MasterClip>" + c.masterClip +
        "</MasterClip><PARNum>1</PARNum><PARDen>1</PARDen><TimeScale>25</TimeScale>"
        "<TimeRate>1</TimeRate><FieldType>0</FieldType><FileDataFlags>8</FileDataFlags>"
        "<TimeCode/><KeyKode/><LogInfo><Project>p</Project><ReelName>" +
        in + "</ReelName></LogInfo><PPro2MetaData><OrgTC>" + in +
        "</OrgTC><OrgTCScale>1</OrgTCScale><OrgTCRate>1</OrgTCRate><OrgReelName>a</OrgReelName>"
        "<AltTC>b</AltTC><AltTCScale>1</AltTCScale><AltTCRate>1</AltTCRate>"
        "<AltReelName>c</AltReelName><Comment>" +
        in + "</Comment></PPro2MetaData></QORFileData>";
    // The list is shared by all cases, so it is emptied to keep one case's requests from being
    // blamed on the next.
    gLoaded.clear();
    std::string clip;
    PnQORFileData d;
    PnFileMetaData m;
    const PnErr rc = QORXmlreaderMemory(doc.data(), int(doc.size()), clip, d, m);
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // list. This check comes before the result is looked at and thus covers refused documents too.
    EXPECT_TRUE(gLoaded.empty()) << gLoaded.front();
    if (!c.mayRefuse) {
      EXPECT_EQ(rc, kPnErrSuccess);
    }
    // After a refusal the record is not examined, since nothing here relies on what it then holds.
    if (rc != kPnErrSuccess) continue;
    EXPECT_EQ(clip, "m.dpx");
    // The whole record is searched as raw bytes, with its size given, so text behind a terminator
    // or in an unexpected field is found as well.
    const std::string all(reinterpret_cast<const char*>(&m), sizeof m);
    EXPECT_EQ(all.find("SECRET"), std::string::npos);
    EXPECT_EQ(all.find("lol"), std::string::npos);
    // An empty text rather than "untitled" shows that the element was read and the entity gave
    // nothing, not that the group fell back to its defaults.
    EXPECT_STREQ(m.reelName, "");
    EXPECT_STREQ(m.hostMetaData.comment, "");
  }
  xmlSetExternalEntityLoader(gDefaultLoader);
}

}  // namespace

/*
 * Exercises the side-car file that names a master clip and carries its metadata, through create,
 * close, reopen, update and delete in a temporary folder. A created side-car lives only in memory
 * until Close or the destructor writes it, while an opened one is rewritten as soon as its
 * metadata is updated. Most tests therefore write with one object and reopen the file to see what
 * really reached the disk. Refusals are checked together with their side effects: the code
 * returned, cleared outputs, untouched files and no leftover temporaries.
 */
#include "foundation/pn_data_qor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <filesystem>
#include <string>

#include "foundation/pn_failure.h"
#include "foundation/pn_qor_xml.h"
#include "foundation/temp_dir.h"
#include "foundation/xml_tool.h"
#include "not_a_file.h"

// Integer fields of the packed records are compared by value (+field):
// gtest takes its arguments by reference, which a packed field cannot give.

namespace {

// Widens byte by byte, which is right only for ASCII; names with other characters must go through
// the narrow UTF-8 path instead.
std::wstring Wide(const std::string& s) { return std::wstring(s.begin(), s.end()); }

// Builds a clip record whose remaining fields are zero. The copy checks no length, so the name and
// its terminator must fit masterClip.
PnQORFileData Clip(const wchar_t* name, int32_t scale = 30000, int32_t rate = 1001) {
  PnQORFileData d{};
  std::wcscpy(d.masterClip, name);
  d.parNum = 1;
  d.parDen = 1;
  d.timeScale = scale;
  d.timeRate = rate;
  d.fieldType = 0;
  return d;
}

// Fills the time code, reel and project whatever the flags say, so a test can flag some groups and
// then prove that the values of the others were ignored. The rate is 25000 / 1000 = 25 frames per
// second.
PnFileMetaData Meta(uint32_t flags, const char* reel, uint32_t timeCode) {
  PnFileMetaData m{};
  PnSetFileMetaDataHeader(&m);
  m.flags = flags;
  m.timeCode = timeCode;
  m.timeCodeType = kPnTimeCodeType25;
  m.timeCodeScale = 25000;
  m.timeCodeRate = 1000;
  std::strcpy(m.reelName, reel);
  std::strcpy(m.project, "proj");
  return m;
}

class PnDataQORTest : public TempDirTest {
 protected:
  std::wstring WPath(const std::string& name) const { return Wide(Path(name)); }

  // Answers the result of Close, because that is where the file is written; the create call itself
  // is expected to succeed even when the target cannot be written. EXPECT is used since gtest's
  // ASSERT macros need a function returning void.
  PnErr Create(const std::string& name, const PnQORFileData& d, const PnFileMetaData* m) {
    PnDataQOR q;
    const std::wstring p = WPath(name);
    EXPECT_EQ(q.CreateDataFile(p.c_str(), &d, m, 4, 30, 1), 0);
    return q.Close();
  }

  // No temporary copies are ever left beside a side-car.
  void ExpectOnlyFiles(size_t count) const {
    // Counts entries of the top folder only, subfolders included as one each, so the expected
    // count must cover everything the test put there.
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir_)) {
      ++n;
      EXPECT_EQ(e.path().string().find(".~"), std::string::npos) << e.path();
    }
    EXPECT_EQ(n, count);
  }
};

TEST_F(PnDataQORTest, CreatedSideCarOpensWithMasterClipPathAndExtension) {
  // The project text is filled in too but not flagged, so the flags read back below must name just
  // these two groups.
  const PnFileMetaData meta = Meta(kPnMetaTimeCode | kPnMetaReelName, "R1", 0x00000001);
  ASSERT_EQ(Create("take1.qor", Clip(L"take1_000000.dpx", 2997, 100), &meta), 0);
  ExpectOnlyFiles(1);
  if (XmlTool::Available()) {
    EXPECT_TRUE(XmlTool::WellFormed(Path("take1.qor")));
  }

  PnDataQOR q;
  PnQORFileData d;
  PnFileMetaData m;
  const std::wstring p = WPath("take1.qor");
  ASSERT_EQ(q.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1), 0);
  EXPECT_STREQ(d.masterClip, L"take1_000000.dpx");
  EXPECT_EQ(+d.timeScale, 30000);  // (2997, 100) is kept as (30000, 1001)
  EXPECT_EQ(+d.timeRate, 1001);
  EXPECT_EQ(+m.flags, kPnMetaTimeCode | kPnMetaReelName);
  EXPECT_EQ(+m.timeCode, 1u);
  EXPECT_STREQ(m.reelName, "R1");

  // The side-car stores a bare file name; the getter puts the side-car's own folder in front of
  // it. The last argument tells how the untyped buffer is to be filled: 1 for wide characters, 0
  // for UTF-8 bytes.
  wchar_t wide[kPnQORMasterClipChars];
  ASSERT_EQ(q.GetMasterClipFileName(wide, 1), 0);
  EXPECT_EQ(std::wstring(wide), WPath("take1_000000.dpx"));
  char narrow[260];
  ASSERT_EQ(q.GetMasterClipFileName(narrow, 0), 0);
  EXPECT_EQ(std::string(narrow), Path("take1_000000.dpx"));
  wchar_t ext[kPnQORExtensionChars];
  char extNarrow[kPnQORExtensionChars];
  ASSERT_EQ(q.GetMasterClipExtension(ext, 1), 0);
  ASSERT_EQ(q.GetMasterClipExtension(extNarrow, 0), 0);
  EXPECT_STREQ(ext, L"dpx");
  EXPECT_STREQ(extNarrow, "dpx");
  PnFileMetaData again;
  EXPECT_EQ(q.ReadFileMetaData(&again), 0);
  // The record handed out at open and the one read later must agree in all bytes, not just in the
  // flagged groups.
  EXPECT_EQ(std::memcmp(&again, &m, sizeof m), 0);
  EXPECT_EQ(q.Close(), 0);
}

// Runs each name through a full create and reopen. A name without a dot, or ending in one, gives
// an empty extension. The 36 characters after the last long name's dot come back cut to 31, the 26
// letters and five digits, still terminated.
TEST_F(PnDataQORTest, ExtensionIsTheTextAfterTheLastDot) {
  struct Case {
    const wchar_t* name;
    const wchar_t* extension;
  };
  const Case cases[] = {
      // clang-format off
      {L"a.dpx", L"dpx"}, {L"clip_0001.tiff", L"tiff"}, {L"a.b.cin", L"cin"},
      {L"noext", L""},    {L"trail.", L""},             {L"x.abcdefghijklmnopqrstuvwxyz0123456789", L"abcdefghijklmnopqrstuvwxyz01234"},
      // clang-format on
  };
  for (const auto& c : cases) {
    ASSERT_EQ(Create("c.qor", Clip(c.name), nullptr), 0);
    PnDataQOR q;
    PnQORFileData d;
    PnFileMetaData m;
    const std::wstring p = WPath("c.qor");
    ASSERT_EQ(q.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1), 0);
    wchar_t ext[kPnQORExtensionChars];
    q.GetMasterClipExtension(ext, 1);
    EXPECT_STREQ(ext, c.extension);
    q.Close();
    // Needed for the next round, not only as a check: a create in mode 4 refuses an existing file,
    // so a c.qor left here would make the following Create fail. The Close must come first,
    // because an open side-car cannot be deleted.
    EXPECT_EQ(q.DeleteLastOpenFile(), 0);
  }
}

TEST_F(PnDataQORTest, NarrowPathsAreUtf8) {
  // The bytes C3 A8 are the UTF-8 form of U+00E8, the same letter the wide clip name below spells
  // as one character. The hex escape ends at the 'n', which is no hex digit.
  const std::string name = "sc\xc3\xa8ne.qor";
  PnDataQOR q;
  const PnQORFileData d = Clip(L"sc\u00e8ne_0001.dpx");
  // The final 0 marks the path as narrow. The same object is closed and then opens the file again,
  // so one object can serve several side-cars in turn.
  ASSERT_EQ(q.CreateDataFile(Path(name).c_str(), &d, nullptr, 4, 30, 0), 0);
  ASSERT_EQ(q.Close(), 0);
  PnQORFileData r;
  PnFileMetaData m;
  ASSERT_EQ(q.OpenDataFile(Path(name).c_str(), &r, &m, 1, 30, 0), 0);
  EXPECT_STREQ(r.masterClip, L"sc\u00e8ne_0001.dpx");
  char narrow[260];
  ASSERT_EQ(q.GetMasterClipFileName(narrow, 0), 0);
  EXPECT_EQ(std::string(narrow), Path("sc\xc3\xa8ne_0001.dpx"));
}

TEST_F(PnDataQORTest, AnExistingFileIsNeverReplacedByACreate) {
  WriteText("taken.qor", "someone else's");
  // The create call is accepted and the refusal only comes out of Close, whose code the helper
  // returns.
  EXPECT_EQ(Create("taken.qor", Clip(L"a.dpx"), nullptr), kPnErrFailure);
  EXPECT_EQ(ReadText("taken.qor"), "someone else's");
  ExpectOnlyFiles(1);
  // A folder that does not exist: nothing written, failure reported.
  EXPECT_EQ(Create("missing/x.qor", Clip(L"a.dpx"), nullptr), kPnErrFailure);
  ExpectOnlyFiles(1);
  // Open-or-create (a clip that replaces its older files) replaces the
  // side-car too, whole.
  PnDataQOR q;
  const std::wstring p = WPath("taken.qor");
  const PnQORFileData clip = Clip(L"a.dpx");
  // Mode 2 is open-or-create; with mode 4, which the helper passes, the same path was refused
  // above.
  ASSERT_EQ(q.CreateDataFile(p.c_str(), &clip, nullptr, 2, 30, 1), 0);
  EXPECT_EQ(q.Close(), 0);
  EXPECT_NE(ReadText("taken.qor").find("<MasterClip>a.dpx</MasterClip>"), std::string::npos);
  ExpectOnlyFiles(1);
}

TEST_F(PnDataQORTest, OpenFailures) {
  // The rest of a complete document, so that in the cases with a master clip name the name is the
  // only reason to refuse.
  const std::string body =
      "<PARNum>1</PARNum><PARDen>1</PARDen><TimeScale>25</TimeScale><TimeRate>1</TimeRate>";
  struct Case {
    const char* name;
    const char* content;  // null: no file
    std::string masterClip;
  };
  const Case cases[] = {
      {"missing", nullptr, ""},
      {"empty", "", ""},
      {"not xml", "plain text", ""},
      {"climbs out", "x", "../secret.dpx"},
      {"absolute", "x", "/etc/passwd"},
      {"backslash", "x", "..\\secret.dpx"},
      {"parent", "x", ".."},
      {"too long", "x", std::string(kPnQORMasterClipChars, 'a')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Clears the file of the round before, or the case without a file would find one. Removing an
    // absent file is no error here.
    std::filesystem::remove(Path("bad.qor"));
    if (c.content) {
      // For a case with a master clip name, content only has to be non-null; its "x" is never
      // written and the document is built around the name instead.
      WriteText("bad.qor", c.masterClip.empty() ? c.content
                                                : "<QORFileData><MasterClip>" + c.masterClip +
                                                      "</MasterClip>" + body + "</QORFileData>");
    }
    PnDataQOR q;
    PnQORFileData d;
    PnFileMetaData m;
    // Both outputs start as 0x5A bytes, so the zeros checked below can only come from the failed
    // open clearing them. A caller that overlooks the error code then finds an empty clip name,
    // not stale data.
    std::memset(&d, 0x5A, sizeof d);
    std::memset(&m, 0x5A, sizeof m);
    const std::wstring p = WPath("bad.qor");
    EXPECT_EQ(q.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1), kPnErrOpenVideoFile);
    EXPECT_EQ(d.masterClip[0], L'\0');
    EXPECT_EQ(+d.timeScale, 0);
    EXPECT_EQ(+m.flags, 0u);
    EXPECT_EQ(q.Close(), kPnErrFailure);  // nothing open
  }
}

TEST_F(PnDataQORTest, ASideCarLongerThanAnyWeWriteIsRefusedUnread) {
  // The fullest side-car we write: the longest master clip name that opens
  // here and every text, each full of a character the document escapes.
  PnFileMetaData meta = Meta(kPnMetaAllGroups, "", 0);
  // Taking the array by reference keeps its size for sizeof; a plain pointer would give the
  // pointer's size. A 32-byte field gets 31 ampersands and a terminator, and as each is escaped to
  // five bytes in XML, it takes 155 bytes in the document.
  auto fill = [](auto& field) {
    std::memset(field, '&', sizeof field - 1);
    field[sizeof field - 1] = '\0';
  };
  fill(meta.project);
  fill(meta.reelName);
  fill(meta.description);
  fill(meta.scene);
  fill(meta.shot);
  fill(meta.take);
  fill(meta.hostMetaData.originTimeCode);
  fill(meta.hostMetaData.alternateTimeCode);
  fill(meta.hostMetaData.originReelName);
  fill(meta.hostMetaData.alternateReelName);
  fill(meta.hostMetaData.comment);
  // The length is chosen so that the folder prefix, the name and the terminator together come to
  // exactly kPnQORMasterClipChars. The opened clip's full path must fit that room, so the prefix
  // counts against the name.
  const std::wstring name(kPnQORMasterClipChars - 1 - WPath("").size(), L'&');
  ASSERT_EQ(Create("full.qor", Clip(name.c_str()), &meta), 0);
  const std::string full = ReadText("full.qor");
  EXPECT_LT(full.size(), size_t(kPnQORMaxSideCarBytes));

  // Opens with a fresh object and pattern-filled data, closes again on success, and answers the
  // open's code.
  auto open = [&](const std::string& file, PnQORFileData& d) {
    PnDataQOR q;
    PnFileMetaData m;
    std::memset(&d, 0x5A, sizeof d);
    const std::wstring p = WPath(file);
    // The failure text outlasts the call that set it, so it is cleared first; the empty text
    // expected after a good open depends on this.
    PnClearLastFailure();
    const PnErr rc = q.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1);
    if (rc == 0) q.Close();
    return rc;
  };
  PnQORFileData d;
  ASSERT_EQ(open("full.qor", d), 0);
  EXPECT_EQ(std::wstring(d.masterClip), name);

  // Blanks after the document up to the bound are read; one more byte and
  // the file is not read at all, with the reason for the host to show.
  WriteText("at.qor", full + std::string(kPnQORMaxSideCarBytes - full.size(), ' '));
  // Padding brings the file to exactly 65536 bytes, which is still accepted; the next file is
  // 65537 and is not.
  EXPECT_EQ(open("at.qor", d), 0);
  EXPECT_EQ(PnLastFailureText(), "");
  WriteText("over.qor", full + std::string(kPnQORMaxSideCarBytes + 1 - full.size(), ' '));
  EXPECT_EQ(open("over.qor", d), kPnErrOpenVideoFile);
  EXPECT_EQ(d.masterClip[0], L'\0');
  EXPECT_EQ(PnLastFailureText(), "Cannot read the side-car " + Path("over.qor") +
                                     ": it is 65537 bytes long, and a side-car is never longer "
                                     "than 64 KiB.");

  // A hostile one: 100,000 attributes on the root element, 1.5 MB.
  std::string hostile = "<?xml version=\"1.0\"?><QORFileData";
  // The attribute names are numbered because XML allows a name only once per element, and a repeat
  // would be refused for that reason instead.
  for (int i = 0; i < 100000; ++i) hostile += " a" + std::to_string(i) + "=\"x\"";
  hostile += "><MasterClip>m.dpx</MasterClip></QORFileData>";
  WriteText("hostile.qor", hostile);
  EXPECT_EQ(open("hostile.qor", d), kPnErrOpenVideoFile);
  EXPECT_NE(PnLastFailureText().find(std::to_string(hostile.size()) + " bytes long"),
            std::string::npos);
  std::string clip;
  PnFileMetaData m;
  // Hands the same text straight to the parser, past the file's length check, to show that the
  // parser refuses it on its own as well.
  EXPECT_EQ(QORXmlreaderMemory(hostile.data(), int(hostile.size()), clip, d, m), kPnErrFailure);
}

// A side-car that is a named pipe, a device or a folder is refused at once
// with the reason, by narrow and wide path alike.
TEST_F(PnDataQORTest, ASideCarThatIsNoFileIsRefusedAtOnce) {
  const std::string path = Path("take1.qor");
  for (const NotAFile& kind : kNotFiles) {
    for (unsigned char wide : {0, 1}) {
      SCOPED_TRACE(std::string(kind.what) + (wide ? ", wide path" : ", narrow path"));
      PutNotAFile(path, kind);
      // The callable makes its own objects and reads the failure text right after the open, then
      // returns code and text as one string, so a single comparison covers both.
      const std::string answer = AnswerWithin10s([&] {
        PnDataQOR q;
        PnQORFileData d;
        PnFileMetaData m;
        const std::wstring w = Wide(path);
        // The open takes an untyped pointer, and the last argument must say which kind it is. Both
        // strings outlive the call, and the cast gives the two branches a common type.
        const void* p = wide ? static_cast<const void*>(w.c_str()) : path.c_str();
        PnClearLastFailure();
        const PnErr rc = q.OpenDataFile(p, &d, &m, 1, 30, wide);
        return std::to_string(rc) + " " + PnLastFailureText();
      });
      EXPECT_EQ(answer, std::to_string(kPnErrOpenVideoFile) + " " + RefusalOf(path, kind));
    }
  }
}

// Walks one object through its states: nothing open, open, closed, deleted. Calls that need an
// open side-car must fail before and after, and a second open or create must fail in between
// without disturbing the first.
TEST_F(PnDataQORTest, ArgumentsAndStates) {
  ASSERT_EQ(Create("s.qor", Clip(L"s.dpx"), nullptr), 0);
  const std::wstring p = WPath("s.qor");
  PnDataQOR q;
  PnQORFileData d;
  PnFileMetaData m;
  PnFrameMetaData f{};
  EXPECT_EQ(q.OpenDataFile(p.c_str(), nullptr, &m, 1, 30, 1), kPnErrInvalidParameter);
  // The two missing outputs are told apart: no clip record is an invalid parameter, while no
  // metadata record counts as a failed open.
  EXPECT_EQ(q.OpenDataFile(p.c_str(), &d, nullptr, 1, 30, 1), kPnErrOpenVideoFile);
  // Mode 4 belongs to creating; the open refuses it although the file exists.
  EXPECT_EQ(q.OpenDataFile(p.c_str(), &d, &m, 4, 30, 1), kPnErrOpenVideoFile);
  EXPECT_EQ(q.CreateDataFile(p.c_str(), nullptr, &m, 4, 30, 1), kPnErrInvalidParameter);
  EXPECT_EQ(q.CreateDataFile(nullptr, &d, &m, 4, 30, 1), kPnErrFailure);
  EXPECT_EQ(q.ReadFileMetaData(&m), kPnErrParameterNotSupported);
  EXPECT_EQ(q.QuietFile(1), kPnErrFailure);

  ASSERT_EQ(q.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1), 0);
  EXPECT_EQ(q.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1), kPnErrHandleAlreadyOpen);
  EXPECT_EQ(q.CreateDataFile(p.c_str(), &d, &m, 4, 30, 1), kPnErrHandleAlreadyOpen);
  EXPECT_EQ(q.QuietFile(1), 0);
  EXPECT_EQ(q.ReadFileMetaData(nullptr), kPnErrParameterNotSupported);
  EXPECT_EQ(q.ReadFrameMetaData(0, &f), kPnErrParameterNotSupported);
  // Frame metadata has no place in a side-car: writing it is accepted and answers 0, while reading
  // it is refused as not supported.
  EXPECT_EQ(q.WriteFrameMetaData(&f), 0);
  EXPECT_EQ(q.GetDataFileHandle(), nullptr);
  EXPECT_EQ(q.GetMasterClipFileName(nullptr, 1), kPnErrInvalidParameter);
  EXPECT_EQ(q.GetMasterClipExtension(nullptr, 1), kPnErrInvalidParameter);
  EXPECT_EQ(q.DeleteLastOpenFile(), kPnErrFailure);  // still open
  EXPECT_EQ(q.Close(), 0);
  EXPECT_EQ(q.Close(), kPnErrFailure);
  EXPECT_EQ(q.DeleteLastOpenFile(), 0);
  EXPECT_FALSE(Exists("s.qor"));
  EXPECT_EQ(q.DeleteLastOpenFile(), 0);  // no path kept any more

  // A mode that neither creates nor opens-or-creates keeps nothing.
  PnDataQOR idle;
  const PnQORFileData c = Clip(L"i.dpx");
  const std::wstring ip = WPath("i.qor");
  // The call still answers 0; the failing Close and the absent file are what show that nothing was
  // kept.
  EXPECT_EQ(idle.CreateDataFile(ip.c_str(), &c, nullptr, 1, 30, 1), 0);
  EXPECT_EQ(idle.Close(), kPnErrFailure);
  EXPECT_FALSE(Exists("i.qor"));
}

TEST_F(PnDataQORTest, DestructorWritesACreatedSideCar) {
  const PnQORFileData d = Clip(L"late.dpx");
  const std::wstring p = WPath("late.qor");
  {
    // No Close is called in this scope, so the file read back afterwards can only have been
    // written by the destructor.
    PnDataQOR q;
    ASSERT_EQ(q.CreateDataFile(p.c_str(), &d, nullptr, 4, 30, 1), 0);
  }
  PnDataQOR q;
  PnQORFileData r;
  PnFileMetaData m;
  ASSERT_EQ(q.OpenDataFile(p.c_str(), &r, &m, 1, 30, 1), 0);
  EXPECT_STREQ(r.masterClip, L"late.dpx");
  q.Close();
  // Deleting what was created, once closed.
  PnDataQOR c;
  // The temporary path is gone at the end of this statement, so the later Close and delete must
  // work from a copy the object keeps.
  ASSERT_EQ(c.CreateDataFile(WPath("gone.qor").c_str(), &d, nullptr, 4, 30, 1), 0);
  EXPECT_EQ(c.DeleteLastCreateFile(), kPnErrFailure);  // not yet written
  ASSERT_EQ(c.Close(), 0);
  EXPECT_TRUE(Exists("gone.qor"));
  EXPECT_EQ(c.DeleteLastCreateFile(), 0);
  EXPECT_FALSE(Exists("gone.qor"));
}

// An update of an opened side-car merges the flagged groups and replaces the
// file whole; nothing flagged, or a failed write, leaves file and record as
// they were.
TEST_F(PnDataQORTest, MetadataUpdateRewritesAnOpenedSideCar) {
  const PnFileMetaData first = Meta(kPnMetaTimeCode | kPnMetaReelName, "R1", 0x00000001);
  ASSERT_EQ(Create("u.qor", Clip(L"u.dpx"), &first), 0);
  const std::wstring p = WPath("u.qor");
  PnDataQOR q;
  PnQORFileData d;
  PnFileMetaData m;
  ASSERT_EQ(q.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1), 0);

  // Carries time code 2 without flagging it. After the merge the record must hold three groups,
  // the new reel and project, and still the old time code 1.
  PnFileMetaData update = Meta(kPnMetaReelName | kPnMetaProject, "R2", 0x00000002);
  std::strcpy(update.project, "new project");
  EXPECT_EQ(q.WriteFileMetaData(&update), 0);
  ExpectOnlyFiles(1);

  // Read while the side-car is still open, since the update has already rewritten it; the two
  // refused updates must leave this text unchanged.
  const std::string before = ReadText("u.qor");
  update.flags = 0;
  EXPECT_EQ(q.WriteFileMetaData(&update), kPnErrFailure);
  EXPECT_EQ(q.WriteFileMetaData(nullptr), kPnErrFailure);
  EXPECT_EQ(ReadText("u.qor"), before);
  q.Close();

  PnDataQOR r;
  ASSERT_EQ(r.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1), 0);
  EXPECT_EQ(+m.flags, kPnMetaTimeCode | kPnMetaReelName | kPnMetaProject);
  EXPECT_EQ(+m.timeCode, 1u);  // not flagged in the update: kept
  EXPECT_STREQ(m.reelName, "R2");
  EXPECT_STREQ(m.project, "new project");
  EXPECT_STREQ(d.masterClip, L"u.dpx");

  // The folder goes away: the rewrite fails and the record stays as it was.
  std::filesystem::remove_all(dir_);
  update = Meta(kPnMetaReelName, "R3", 0);
  EXPECT_EQ(r.WriteFileMetaData(&update), kPnErrFailure);
  PnFileMetaData kept;
  // The file is gone by now, so this answer comes from the record in memory, which the failed
  // write must not have touched.
  ASSERT_EQ(r.ReadFileMetaData(&kept), 0);
  EXPECT_STREQ(kept.reelName, "R2");
}

TEST_F(PnDataQORTest, MetadataUpdateOfACreatedSideCarIsWrittenAtClose) {
  const std::wstring p = WPath("c.qor");
  PnDataQOR q;
  const PnQORFileData d = Clip(L"c.dpx");
  const PnFileMetaData first = Meta(kPnMetaReelName, "R1", 0);
  ASSERT_EQ(q.CreateDataFile(p.c_str(), &d, &first, 4, 30, 1), 0);
  // Flags neither the reel nor the time code. Its "R9" must therefore be lost, and so must the
  // "R1" given at the create.
  const PnFileMetaData second = Meta(kPnMetaTake | kPnMetaShot, "R9", 0);
  EXPECT_EQ(q.WriteFileMetaData(&second), 0);
  // The update only changes the pending record; no file appears until Close.
  EXPECT_FALSE(Exists("c.qor"));
  ASSERT_EQ(q.Close(), 0);
  PnQORFileData r;
  PnFileMetaData m;
  ASSERT_EQ(q.OpenDataFile(p.c_str(), &r, &m, 1, 30, 1), 0);
  EXPECT_EQ(+m.flags, kPnMetaTake | kPnMetaShot);  // replaced whole, not merged
  // The text a reader gets for a reel name the side-car does not flag.
  EXPECT_STREQ(m.reelName, "untitled");
}

TEST_F(PnDataQORTest, NarrowMasterClipPathMustFitWhole) {
  // A folder deep enough that the full path passes 259 bytes.
  std::string folder;
  // Six parts of 51 characters make 306, past the narrow buffer's 260, while each single name
  // stays within the usual limit of 255 bytes.
  for (int i = 0; i < 6; ++i) folder += std::string(50, 'd') + "/";
  std::filesystem::create_directories(Path(folder));
  ASSERT_EQ(Create(folder + "x.qor", Clip(L"x_000000.dpx"), nullptr), 0);
  PnDataQOR q;
  PnQORFileData d;
  PnFileMetaData m;
  const std::wstring p = WPath(folder + "x.qor");
  ASSERT_EQ(q.OpenDataFile(p.c_str(), &d, &m, 1, 30, 1), 0);
  char narrow[260];
  std::memset(narrow, 'z', sizeof narrow);
  // A path that does not fit is refused, not cut short, because a cut path could name another
  // file. The buffer is emptied over the 'z' pattern so that no stale text is used.
  EXPECT_EQ(q.GetMasterClipFileName(narrow, 0), kPnErrBufferTooSmall);
  EXPECT_STREQ(narrow, "");
  wchar_t wide[kPnQORMasterClipChars];
  // The object stays usable after the refusal, and the larger wide buffer takes the same path
  // whole.
  EXPECT_EQ(q.GetMasterClipFileName(wide, 1), 0);
  EXPECT_EQ(std::wstring(wide), WPath(folder + "x_000000.dpx"));
}

}  // namespace

// The options record the host keeps for each output: its defaults, what
// carries over and what is replaced, the flat copy, the text the host shows
// for it, and the settings dialog that edits it.
#include "ae_fixture.h"
#include "ui/toolkit.h"

namespace {

using namespace ae_record;

using AeOptionsTest = AeOutputTest;

// The record a new output gets, byte by byte.
std::vector<uint8_t> DefaultRecord() {
  std::vector<uint8_t> r(kSize, 0);
  Put32(r, kMagic, int32_t(kMagicValue));
  Put32(r, kTimeScale, 30000);
  Put32(r, kTimeRate, 1001);
  Put32(r, kSpare, 2);
  for (auto [block, type] : {std::pair{kSd, 1}, std::pair{kHd, 3}}) {
    Put32(r, block + kMatrixType, type);
    Put32(r, block + kMatrixFlag, 1);
    r[block + kSuperWhite] = 1;
    r[block + kSuperBlack] = 1;
  }
  std::memcpy(r.data() + kName, "Untitled", 8);
  return r;
}

TEST_F(AeOptionsTest, ANewOutputGetsTheDefaultRecord) {
  host::AeModule* m = Register("MOV");
  AEIO_OutSpecH out = host_->NewOutput(Settings("a.mov"));
  A_Boolean interacted = 0;
  ASSERT_EQ(m->callbacks.AEIO_InitOutputSpec(&basic_, out, &interacted), A_Err_NONE);
  EXPECT_EQ(interacted, 1);
  const host::AeMemBlock* block = host_->Memory().Find(host_->Options(out));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ(block->what, "QOR OUTPUTSPEC options");
  EXPECT_EQ(block->flags, 1);
  EXPECT_EQ(block->locks, 0);
  EXPECT_EQ(Record(out), DefaultRecord());
}

// A record of ours carries over into the new handle; anything else (a record
// of another kind, or one of the wrong size even with our magic) gives way to
// the defaults. The handle it replaces is freed either way.
TEST_F(AeOptionsTest, OnlyAWholeRecordOfOursCarriesOver) {
  host::AeModule* m = Register("MOV");
  std::vector<uint8_t> ours = DefaultRecord();
  Put32(ours, kFormat, 9);
  Put32(ours, kAudioInside, 1);
  ours[kHd + kSuperBlack] = 0;
  std::vector<uint8_t> foreign = ours;
  Put32(foreign, kMagic, 0x0BADF00D);
  std::vector<uint8_t> shorter(ours.begin(), ours.begin() + 64);
  std::vector<uint8_t> longer = ours;
  longer.resize(kSize + 100, 0xEE);
  struct Case {
    const char* what;
    const std::vector<uint8_t>& planted;
    bool carriesOver;
  };
  const Case cases[] = {
      {"ours", ours, true},
      {"another magic", foreign, false},
      {"our magic, too short", shorter, false},
      {"our magic, too long", longer, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AEIO_OutSpecH out = host_->NewOutput(Settings("b.mov"));
    AEGP_MemHandle planted =
        host_->Memory().NewWith(0, "planted", c.planted.data(), c.planted.size());
    host_->SetOptions(out, planted);
    A_Boolean interacted = 0;
    ASSERT_EQ(m->callbacks.AEIO_InitOutputSpec(&basic_, out, &interacted), A_Err_NONE);
    EXPECT_EQ(Record(out), c.carriesOver ? ours : DefaultRecord());
    EXPECT_EQ(host_->Memory().Find(planted), nullptr) << "the old handle is freed";
  }
}

TEST_F(AeOptionsTest, FlatOptionsAreACopyTheModuleDisposesOf) {
  host::AeModule* m = Register("MOV");
  AEIO_OutSpecH out = NewOutput(*m, Settings("c.mov"));
  SetFormat(out, 5);
  AEIO_Handle flat = nullptr;
  ASSERT_EQ(m->callbacks.AEIO_GetFlatOutputOptions(&basic_, out, &flat), A_Err_NONE);
  ASSERT_NE(flat, nullptr);
  ASSERT_NE(flat, host_->Options(out));
  EXPECT_EQ(host_->Memory().Find(flat)->what, "flat optionsH");
  EXPECT_EQ(host_->Memory().Bytes(flat), Record(out));
  EXPECT_EQ(m->callbacks.AEIO_DisposeOutputOptions(&basic_, flat), A_Err_NONE);
  EXPECT_EQ(host_->Memory().Find(flat), nullptr);
}

// What the host shows for an output: our name, the module's short name and
// the chosen format; an index the writer does not have says so.
TEST_F(AeOptionsTest, OutputInfoNamesTheChosenFormat) {
  struct Case {
    const char* type;
    int32_t format;
    const char* typeText;
    const char* subType;
  };
  const Case cases[] = {
      {"MOV", 9, "MOV", "Format: 8-bit YUV 4:2:2 - '2vuy'\n"},
      {"MOV", 99, "MOV", "Format: No Video Formats\n"},
      {"MOV", -1, "MOV", "Format: No Video Formats\n"},
      {"YUV", 0, "YUV", "Format: 8-bit YUV 4:2:2\n"},
      {"YUV", 1, "YUV", "Format: No Video Formats\n"},
      {"BMP", 3, "BMP", "Format: 8-bit RGBA 4:4:4:4 - T2B\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + std::to_string(c.format));
    host::AeModule* m = Register(c.type);
    AEIO_OutSpecH out = NewOutput(*m, Settings("d"));
    SetFormat(out, c.format);
    AEIO_Verbiage verbiage{};
    ASSERT_EQ(m->callbacks.AEIO_GetOutputInfo(&basic_, out, &verbiage), A_Err_NONE);
    EXPECT_STREQ(verbiage.name, "QOR");
    EXPECT_STREQ(verbiage.type, c.typeText);
    EXPECT_STREQ(verbiage.sub_type, c.subType);
  }
}

class AeDialogTest : public AeOptionsTest {
 protected:
  static ui::Window& Shown() {
    ui::Window* w = ui::Application::Shared().ModalWindow();
    EXPECT_NE(w, nullptr);
    return *w;
  }
  static std::vector<std::string> Entries(int id) {
    std::vector<std::string> out;
    auto* p = ui::test::ControlWithTag<ui::PopUpButton>(Shown(), id);
    for (int i = 0; p && i < p->NumberOfItems(); ++i) out.push_back(p->ItemAt(i)->title);
    return out;
  }
  static int Selected(int id) {
    auto* p = ui::test::ControlWithTag<ui::PopUpButton>(Shown(), id);
    return p ? p->IndexOfSelectedItem() : -2;
  }
  static int Checked(int id) {
    auto* b = ui::test::ControlWithTag<ui::Button>(Shown(), id);
    return b ? b->State() : -2;
  }
};

TEST_F(AeDialogTest, ShowsTheRecordAndTheWritersFormats) {
  host::AeModule* m = Register("MOV");
  AEIO_OutSpecH out = NewOutput(*m, Settings("e.mov"));
  std::vector<uint8_t> r = Record(out);
  Put32(r, kFormat, 9);
  Put32(r, kTimeScale, 60000);  // the time-base list still opens on its first entry
  Put32(r, kTimeRate, 1000);
  Put32(r, kHd + kMatrixType, 2);
  r[kSd + kSuperBlack] = 0;
  SetRecord(out, r);
  bool looked = false;
  ui::test::Post(
      {ui::test::Call([&] {
         ui::Window& w = Shown();
         EXPECT_EQ(w.Title(), "QOR Export Settings");
         const std::vector<std::string> formats = Entries(5001);
         ASSERT_EQ(formats.size(), 15u);
         EXPECT_EQ(formats[0], "8-bit RGB 4:4:4 - Win");
         EXPECT_EQ(formats[9], "8-bit YUV 4:2:2 - '2vuy'");
         EXPECT_EQ(Selected(5001), 9);
         EXPECT_EQ(Entries(5003),
                   (std::vector<std::string>{"23.976 fps", "24.00 fps", "25.00 fps", "29.97 fps",
                                             "30.00 fps", "50.00 fps", "59.94 fps", "60.00 fps"}));
         EXPECT_EQ(Selected(5003), 0);
         const std::vector<std::string> matrices = {"601 SMPTE", "601 CGR", "709 SMPTE", "709 CGR"};
         EXPECT_EQ(Entries(5006), matrices);
         EXPECT_EQ(Entries(5010), matrices);
         EXPECT_EQ(Selected(5006), 1);
         EXPECT_EQ(Selected(5010), 2);
         EXPECT_EQ(Checked(5004), 0);
         EXPECT_EQ(Checked(5007), 0);
         EXPECT_EQ(Checked(5008), 1);
         EXPECT_EQ(Checked(5013), 0);
         auto* label = ui::test::ControlWithTag<ui::Control>(w, 5005);
         ASSERT_NE(label, nullptr);
         EXPECT_EQ(label->StringValue(), "YUV SD Matrix:");
         looked = true;
       }),
       ui::test::Click(5015)});
  A_Boolean interacted = 1;
  EXPECT_EQ(m->callbacks.AEIO_UserOptionsDialog(&basic_, out, nullptr, &interacted), A_Err_NONE);
  EXPECT_TRUE(looked);
  EXPECT_EQ(interacted, 0);
  EXPECT_EQ(Record(out), r) << "Cancel keeps the record";
}

// A setting that does nothing for the format chosen is disabled, and
// follows the format as it is changed: the matrix and levels act on
// Y'CbCr formats only (the SD block on frames up to 800 pixels wide, the HD
// block on wider ones), "Assume SMPTE RGB Range" on the SMPTE-range layout
// of the movie module only (frames written one file each never carry it).
TEST_F(AeDialogTest, SettingsThatDoNothingForTheFormatAreDisabled) {
  const int sdRows[] = {5005, 5006, 5007, 5008};
  const int hdRows[] = {5009, 5010, 5011, 5012};
  struct Case {
    const char* type;
    int format;
    const char* name;  // of the format, as the list shows it
    bool matrix, smpte;
  };
  const Case cases[] = {
      {"MOV", 9, "8-bit YUV 4:2:2 - '2vuy'", true, false},
      {"MOV", 11, "10-bit YUV 4:2:2 - 'v210'", true, false},
      {"MOV", 14, "QOR DVCProHD", true, false},
      {"MOV", 8, "10-bit RGB 4:4:4 - SMPTE A", false, true},
      {"MOV", 1, "8-bit RGB 4:4:4 - Apple", false, false},
      {"DPX", 8, "10-bit SMPTE RGB 444(BE) T2B", false, false},
      {"YUV", 0, "8-bit YUV 4:2:2", true, false},
  };
  const auto enabled = [](int id) {
    auto* c = ui::test::ControlWithTag<ui::Control>(Shown(), id);
    EXPECT_NE(c, nullptr) << id;
    return c && c->IsEnabled();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.type) + " " + c.name);
    host::AeModule* m = Register(c.type);
    for (const int32_t width : {720, 1920}) {
      SCOPED_TRACE(width);
      host::AeOutputSettings settings = Settings(std::string("s.") + c.type);
      settings.width = width;
      AEIO_OutSpecH out = NewOutput(*m, settings);
      const bool hd = width > 800;
      // Opened on the format, and chosen in the dialog from another one.
      for (bool chosenHere : {false, true}) {
        SetFormat(out, chosenHere ? (c.format == 0 ? 0 : c.format - 1) : c.format);
        std::vector<ui::test::Event> events;
        if (chosenHere) events.push_back(ui::test::ChoosePopUpItem(5001, c.format));
        events.push_back(ui::test::Call([&] {
          ASSERT_EQ(Entries(5001).at(size_t(c.format)), c.name);
          EXPECT_EQ(Selected(5001), c.format);
          for (int id : sdRows) EXPECT_EQ(enabled(id), c.matrix && !hd) << id;
          for (int id : hdRows) EXPECT_EQ(enabled(id), c.matrix && hd) << id;
          EXPECT_EQ(enabled(5013), c.smpte);
          // What acts for every format stays enabled.
          for (int id : {5001, 5003, 5004, 5014, 5015}) EXPECT_TRUE(enabled(id)) << id;
        }));
        events.push_back(ui::test::Click(5015));
        ui::test::Post(events);
        A_Boolean interacted = 1;
        EXPECT_EQ(m->callbacks.AEIO_UserOptionsDialog(&basic_, out, nullptr, &interacted),
                  A_Err_NONE);
        EXPECT_EQ(ui::test::DroppedEvents(), 0);
      }
    }
  }
}

// Every control edits its field; Ok writes the edits back. (An output
// whose size cannot be read shows both matrix blocks.)
TEST_F(AeDialogTest, OkStoresWhatWasChosen) {
  host::AeModule* m = Register("MOV");
  AEIO_OutSpecH out = NewOutput(*m, Settings("f.mov"));
  host_->FailFunction("AEGP_GetOutSpecDimensions", A_Err_GENERIC);
  std::vector<uint8_t> expected = Record(out);
  Put32(expected, kFormat, 11);
  Put32(expected, kTimeScale, 25000);
  Put32(expected, kTimeRate, 1000);
  Put32(expected, kAudioInside, 1);
  Put32(expected, kSd + kMatrixType, 0);
  expected[kSd + kSuperBlack] = 0;
  expected[kSd + kSuperWhite] = 0;
  Put32(expected, kHd + kMatrixType, 2);
  expected[kHd + kSuperBlack] = 0;
  expected[kHd + kSuperWhite] = 0;
  expected[kSmpte] = 1;
  expected[kTimebaseChosen] = 1;
  using namespace ui::test;
  // "Assume SMPTE RGB Range" is enabled only for the SMPTE-range format.
  Post({ChoosePopUpItem(5001, 8), Click(5013), ChoosePopUpItem(5001, 11), ChoosePopUpItem(5003, 2),
        Click(5004), ChoosePopUpItem(5006, 0), Click(5007), Click(5008), ChoosePopUpItem(5010, 2),
        Click(5011), Click(5012), Call([&] {
          EXPECT_EQ(Selected(5003), 2);
          EXPECT_EQ(Checked(5013), 1);
        }),
        Click(5014)});
  A_Boolean interacted = 1;
  EXPECT_EQ(m->callbacks.AEIO_UserOptionsDialog(&basic_, out, nullptr, &interacted), A_Err_NONE);
  EXPECT_EQ(Record(out), expected);

  // Shown again, the time-base list shows the time base chosen.
  Post({Call([&] { EXPECT_EQ(Selected(5003), 2); }), Click(5004), Click(5014)});
  EXPECT_EQ(m->callbacks.AEIO_UserOptionsDialog(&basic_, out, nullptr, &interacted), A_Err_NONE);
  EXPECT_EQ(Get32(Record(out), kAudioInside), 0);
  EXPECT_EQ(Get32(Record(out), kTimeScale), 25000);
}

// Edits made over a record that is not ours go into a new record of ours.
TEST_F(AeDialogTest, OkOverAForeignRecordStoresAWholeRecord) {
  host::AeModule* m = Register("YUV");
  AEIO_OutSpecH out = host_->NewOutput(Settings("g.yuv"));
  const std::vector<uint8_t> foreign(40, 0x5A);
  AEGP_MemHandle planted = host_->Memory().NewWith(0, "planted", foreign.data(), foreign.size());
  host_->SetOptions(out, planted);
  ui::test::Post({ui::test::Click(5007), ui::test::Click(5014)});
  A_Boolean interacted = 1;
  EXPECT_EQ(m->callbacks.AEIO_UserOptionsDialog(&basic_, out, nullptr, &interacted), A_Err_NONE);
  std::vector<uint8_t> expected = DefaultRecord();
  expected[kSd + kSuperBlack] = 0;
  EXPECT_EQ(Record(out), expected);
  EXPECT_EQ(host_->Memory().Find(planted), nullptr);
}

}  // namespace

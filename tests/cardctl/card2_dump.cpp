/*
 * Builds one long string from what card objects answer, so that two runs can be compared line by
 * line. DumpCard2Descriptions opens three card objects and passes them with a Dumper to the
 * section functions, which append their text in a fixed order. A section wraps card members with
 * Bind, the Dumper templates call them on a marked record, and the Print overload for the record's
 * type turns the result into text. The settings inside a card are shared state: the per-format
 * sections edit them before they ask for a list, so moving a step changes the lines after it.
 */
#include "card2_dump.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <memory>
#include <type_traits>
#include <vector>

#include "card2_fixture.h"

namespace {

// Start value for an index that a call should fill in. A line with idx=77 shows that the call left
// the index alone.
constexpr unsigned kUnsetIndex = 77;

std::string Q(const std::string& text) { return "\"" + text + "\""; }

// The attribute lets the compiler check the arguments against the format string. It stands on a
// separate declaration because GCC does not accept it there on a function definition.
std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string Format(const char* format, ...) {
  // vsnprintf cuts a result longer than 511 characters and still terminates it, so a long piece
  // loses its tail without an error. Print appends record names outside Format, which keeps them
  // clear of this limit.
  char buffer[512];
  va_list args;
  va_start(args, format);
  std::vsnprintf(buffer, sizeof buffer, format, args);
  va_end(args);
  return buffer;
}

// The cast drops a fraction toward zero, so 29.97 would print as 29. Scales and rates go through
// here to print as plain integers with %lld.
long long Whole(double value) { return static_cast<long long>(value); }

// ---- One printer per record ---------------------------------------------------------------

std::string Print(const QMX2VideoFormatDescription& d) {
  // Variadic arguments get no conversion to the type the format expects, so each number is given
  // its exact type first. The brace form also refuses to compile if a field is ever widened past
  // that type. Text stops at the end of the name field even when it holds no terminator.
  return Q(Text(d.name)) +
         Format(
             " fmt=%u order=%d clip=%lld/%lld pic=%ux%u card=%ux%u rate=%lld/%lld aspect=%d:%u "
             "sub=%u/%u",
             unsigned{d.videoFormat}, int{d.fieldOrder}, Whole(d.timeScale), Whole(d.frameDuration),
             unsigned{d.width}, unsigned{d.height}, unsigned{d.rasterWidth},
             unsigned{d.rasterHeight}, Whole(d.cardTimeScale), Whole(d.cardFrameDuration),
             int{d.aspectNumerator}, unsigned{d.aspectDenominator}, unsigned{d.subRate},
             unsigned{d.cadence});
}
// List and Fill pick an overload by record type. A new record type needs its own Print above
// Dumper, because the templates look the name up where they are defined and would miss an overload
// in this unnamed namespace that comes later.
std::string Print(const QMX2RGBLevelDescription& d) {
  return Q(Text(d.name)) + Format(" value=%u", unsigned{d.level});
}
std::string Print(const QMX2VideoLimiterDescription& d) {
  return Q(Text(d.name)) + Format(" value=%u", unsigned{d.mode});
}
std::string Print(const QMX2AudioLevelDescription& d) {
  return Q(Text(d.name)) + Format(" value=%u", unsigned{d.level});
}
std::string Print(const QMX2ReferenceDescription& d) {
  return Q(Text(d.name)) + Format(" value=%u", unsigned{d.source});
}
std::string Print(const QMX2VideoSyncOutputDescription& d) { return Q(Text(d.name)); }
std::string Print(const QMX2OverlayVDescription& d) { return Q(Text(d.name)); }
std::string Print(const QMX2TestPatternDescription& d) { return Q(Text(d.name)); }
std::string Print(const QMX2TimeCodeInputDescription& d) {
  return Q(Text(d.name)) + Format(" source=%u", unsigned{d.source});
}
std::string Print(const QMX2AudioInputDescription& d) {
  return Q(Text(d.name)) + Format(" rate=%lld", Whole(d.sampleRate));
}
std::string Print(const QMX2SecondVideoInputFormatDescription& d) {
  return Q(Text(d.name)) + Format(" fmt=%u", unsigned{d.videoFormat});
}
std::string Print(const QMX2SecondVideoOutputFormatDescription& d) {
  return Q(Text(d.name)) + Format(" fmt=%u", unsigned{d.videoFormat});
}
std::string Print(const QMX2ConvertVideoModeDescription& d) {
  return Q(Text(d.name)) + Format(" up=%u down=%u iso=%u", unsigned{d.upConvertMode},
                                  unsigned{d.downConvertMode}, unsigned{d.isoConvertMode});
}
std::string Print(const QMX2VideoInputDescription& d) {
  return Q(Text(d.name)) + Format(" kind=%u ntscj=%u", unsigned{d.inputKind}, unsigned{d.ntscJ});
}
std::string Print(const QMX2SDIOutputDescription& d) {
  return Q(Text(d.name)) + Format(" kind=%u", unsigned{d.outputKind});
}
std::string Print(const QMX2AnalogOutputDescription& d) {
  return Q(Text(d.name)) + Format(" dac=%u kind=%u ntscj=%u", unsigned{d.dacMode},
                                  unsigned{d.analogKind}, unsigned{d.ntscJ});
}

// A record that a call must overwrite to show up differently.
template <typename Desc>
Desc Unset() {
  // The braces zero the record, so a field that a call leaves alone prints as 0 and not as
  // leftover memory.
  Desc d{};
  // Seven characters and the terminator make the eight bytes. They go to byte 4 of the time code
  // record and to byte 0 of the others, which is where the name has to start for the marker to
  // print. A record laid out differently needs its own offset here.
  std::memcpy(
      reinterpret_cast<char*>(&d) + (std::is_same_v<Desc, QMX2TimeCodeInputDescription> ? 4 : 0),
      "(unset)", 8);
  return d;
}

const char* TF(bool value) { return value ? "true" : "false"; }

// Holds only a reference to the output string, which must outlive it. Its templates take the
// record type as an explicit argument, since it cannot be deduced from the callables.
class Dumper {
 public:
  explicit Dumper(std::string& out) : out_(out) {}

  // Two spaces a level, so indent 3 gives six. The indent must not be negative: append would take
  // it as a huge count and throw.
  void Line(int indent, const std::string& text) {
    out_.append(2 * indent, ' ');
    out_ += text;
    out_ += '\n';
  }

  // A list: its count, rows 0 to count (one past the end) and its default.
  template <typename Desc, typename DescribeMember, typename DefaultMember>
  void List(int indent, const std::string& title, int count, DescribeMember describe,
            DefaultMember fill) {
    Line(indent, Format("%s count=%d", title.c_str(), count));
    // With a count of 2 this asks for rows 0, 1 and 2. An empty list still gets one call, for row
    // 0, so its answer to an index out of range is in the text too.
    for (int i = 0; i <= count; ++i) {
      // A new marked record for each row. If it were reused, a call that writes nothing would
      // print the row before it and look correct.
      Desc d = Unset<Desc>();
      const bool ok = describe(static_cast<unsigned>(i), d);
      // The record is printed after a refusal as well, so a change in what a refused call writes
      // also shows.
      Line(indent + 1, Format("[%d] %s ", i, TF(ok)) + Print(d));
    }
    Desc d = Unset<Desc>();
    unsigned index = kUnsetIndex;
    // The call is a statement of its own because index is passed to Format by value. Inside the
    // argument list the order of evaluation is open, and the old 77 could be printed.
    const bool ok = fill(index, d);
    Line(indent + 1, Format("default %s idx=%u ", TF(ok), index) + Print(d));
  }

  // A list without a default.
  template <typename Desc, typename DescribeMember>
  void List(int indent, const std::string& title, int count, DescribeMember describe) {
    // Chosen by the number of arguments; the test patterns use it, as they come with no fill
    // member. The row lines have the same form as in the other overload.
    Line(indent, Format("%s count=%d", title.c_str(), count));
    for (int i = 0; i <= count; ++i) {
      Desc d = Unset<Desc>();
      const bool ok = describe(static_cast<unsigned>(i), d);
      Line(indent + 1, Format("[%d] %s ", i, TF(ok)) + Print(d));
    }
  }

  // One fill of a default or carry-over member, from unset values.
  template <typename Desc, typename FillMember>
  void Fill(int indent, const std::string& label, FillMember fill) {
    // Prints the same fields as the default line of List, under the caller's label. The caller
    // must put the settings into the wanted state first, as nothing is set up here.
    Desc d = Unset<Desc>();
    unsigned index = kUnsetIndex;
    const bool ok = fill(index, d);
    Line(indent, Format("%s %s idx=%u ", label.c_str(), TF(ok), index) + Print(d));
  }

 private:
  std::string& out_;
};

// A member of the card object as a callable of (index, record).
template <typename Member>
auto Bind(CQMX2Card2& card, Member member) {
  // The card is captured by reference, so the callable is valid only while the card object lives.
  // The forwarding reference for index lets one lambda take both the temporary row number that
  // List passes and the variable that a fill member writes back to.
  return [&card, member](auto&& index, auto& desc) { return (card.*member)(index, desc); };
}

// Two values written into the video input settings before a carry-over is asked for.
struct KindProbe {
  uint32_t kind, ntscJ;
};
// Kinds 3 to 6 are tried with both ntscJ values, the others with 0 only, which makes twelve lines.
// The pair {0, 0} has to stay first, because a short dump stops after it.
constexpr KindProbe kInputProbes[] = {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 1}, {4, 0},
                                      {4, 1}, {5, 0}, {5, 1}, {6, 0}, {6, 1}, {7, 0}};
constexpr uint32_t kSDI1Probes[] = {0, 2, 3};
constexpr uint32_t kSDI2Probes[] = {0, 2, 5};

// Prints the lists that follow from the formats, video input and SDI 1 row the caller has chosen.
// With full set, it also tries the carry-overs from many stored kinds. The settings are not put
// back at the end, so the caller must choose again before the next state.
void DumpState(Dumper& d, CQMX2Card2& card, bool full) {
  const int ind = 2;
  d.List<QMX2ConvertVideoModeDescription>(ind, "convert", card.GetNumberofConvertVideoModes(),
                                          Bind(card, &CQMX2Card2::GetConvertVideoModeDescription),
                                          Bind(card, &CQMX2Card2::FillConvertVideoModeDefault));
  d.Fill<QMX2ConvertVideoModeDescription>(ind + 1, "prev",
                                          Bind(card, &CQMX2Card2::FillConvertVideoModePrev));

  d.List<QMX2VideoInputDescription>(ind, "video-input", card.GetNumberofVideoInputs(),
                                    Bind(card, &CQMX2Card2::GetVideoInputDescription),
                                    Bind(card, &CQMX2Card2::FillVideoInputDefault));
  // The last pair tried stays in the settings while the SDI and analog lists below are read: kind
  // 7 after a full dump, kind 0 after a short one. Moving this loop would change the state those
  // lists are asked in.
  for (const KindProbe& probe : kInputProbes) {
    // Only the two fields change; the name and index of the chosen row stay. This reaches
    // combinations that no row of the list needs to have.
    EditSettings(card, [&](QMX2Card2Settings& s) {
      s.videoInput.inputKind = probe.kind;
      s.videoInput.ntscJ = probe.ntscJ;
    });
    d.Fill<QMX2VideoInputDescription>(ind + 1,
                                      Format("prev kind=%u ntscj=%u", probe.kind, probe.ntscJ),
                                      Bind(card, &CQMX2Card2::FillVideoInputPrev));
    // Tested after the fill, so a short dump still prints one line, for kind 0 and ntscJ 0. The
    // output loops below test at the top and print none.
    if (!full) break;
  }

  d.List<QMX2SDIOutputDescription>(ind, "sdi1", card.GetNumberofSDI1Outputs(),
                                   Bind(card, &CQMX2Card2::GetSDI1OutputDescription),
                                   Bind(card, &CQMX2Card2::FillSDI1OutputDefault));
  for (uint32_t kind : kSDI1Probes) {
    if (!full) break;
    // The kind written here lasts only until ChooseSDI1Output below replaces the whole record.
    EditSettings(card, [&](QMX2Card2Settings& s) { s.sdi1Output.outputKind = kind; });
    d.Fill<QMX2SDIOutputDescription>(ind + 1, Format("prev kind=%u", kind),
                                     Bind(card, &CQMX2Card2::FillSDI1OutputPrev));
  }
  // Taken once, before the loop changes the SDI 1 choice, so the number of passes stays fixed.
  const int sdi1Count = card.GetNumberofSDI1Outputs();
  for (int j = 0; j < sdi1Count; ++j) {
    // Row j must be stored before the SDI 2 count and rows are asked for, as the output shows how
    // they follow from SDI 1. With three SDI 1 rows, three SDI 2 lists are printed.
    ChooseSDI1Output(card, static_cast<unsigned>(j));
    d.List<QMX2SDIOutputDescription>(ind, Format("sdi2 after sdi1[%d]", j),
                                     card.GetNumberofSDI2Outputs(),
                                     Bind(card, &CQMX2Card2::GetSDI2OutputDescription),
                                     Bind(card, &CQMX2Card2::FillSDI2OutputDefault));
  }
  // The loop leaves SDI 1 on its last row. Back on row 0, the SDI 2 carry-overs and the analog
  // list are read under the same SDI 1 choice however many rows there were.
  ChooseSDI1Output(card, 0);
  if (full) d.Line(ind, "sdi2 carry-over");
  for (uint32_t kind : kSDI2Probes) {
    if (!full) break;
    EditSettings(card, [&](QMX2Card2Settings& s) { s.sdi2Output.outputKind = kind; });
    d.Fill<QMX2SDIOutputDescription>(ind + 1, Format("prev kind=%u", kind),
                                     Bind(card, &CQMX2Card2::FillSDI2OutputPrev));
  }

  d.List<QMX2AnalogOutputDescription>(ind, "analog", card.GetNumberofAnalogOutputs(),
                                      Bind(card, &CQMX2Card2::GetAnalogOutputDescription),
                                      Bind(card, &CQMX2Card2::FillAnalogOutputDefault));
  // The flag is part of the loop condition, so a short dump skips this whole block. A full one
  // prints ten lines: five kinds, each with ntscJ 0 and 1.
  for (uint32_t kind = 0; full && kind < 5; ++kind) {
    for (uint32_t ntscJ = 0; ntscJ < 2; ++ntscJ) {
      EditSettings(card, [&](QMX2Card2Settings& s) {
        s.analogOutput.analogKind = kind;
        s.analogOutput.ntscJ = ntscJ;
      });
      d.Fill<QMX2AnalogOutputDescription>(ind + 1, Format("prev kind=%u ntscj=%u", kind, ntscJ),
                                          Bind(card, &CQMX2Card2::FillAnalogOutputPrev));
    }
  }
}

// Shows the settings as the card was opened with, so it has to run before a section that edits
// them. Otherwise the lines would show the last choice made by the dump itself.
void DumpDefaults(Dumper& d, CQMX2Card2& card) {
  // make_unique zeroes the record, so a field the call does not write prints as 0. The record is
  // also kept off the stack.
  auto s = std::make_unique<QMX2Card2Settings>();
  card.GetQMX2Card2Settings(s.get());
  d.Line(0, "defaults");
  // The stored index and the stored record are separate fields. Printing them side by side shows
  // when one moves without the other.
  d.Line(1, Format("video-format idx=%u ", unsigned{s->videoFormatIndex}) + Print(s->videoFormat));
  d.Line(1, Format("second-input idx=%u ", unsigned{s->secondVideoInputFormatIndex}) +
                Print(s->secondVideoInputFormat));
  d.Line(1, Format("second-output idx=%u ", unsigned{s->secondVideoOutputFormatIndex}) +
                Print(s->secondVideoOutputFormat));
  d.Line(1, Format("convert idx=%u ", unsigned{s->convertVideoModeIndex}) +
                Print(s->convertVideoMode));
  d.Line(1, Format("video-input idx=%u ", unsigned{s->videoInputIndex}) + Print(s->videoInput));
  d.Line(1, Format("timecode idx=%u ", unsigned{s->timeCodeInputIndex}) + Print(s->timeCodeInput));
  d.Line(1, Format("sdi1 idx=%u ", unsigned{s->sdi1OutputIndex}) + Print(s->sdi1Output));
  d.Line(1, Format("sdi2 idx=%u ", unsigned{s->sdi2OutputIndex}) + Print(s->sdi2Output));
  d.Line(1, Format("analog idx=%u ", unsigned{s->analogOutputIndex}) + Print(s->analogOutput));
  d.Line(1, Format("sync idx=%u ", unsigned{s->videoSyncOutputIndex}) + Print(s->videoSyncOutput));
  d.Line(1, Format("reference idx=%u ", unsigned{s->referenceIndex}) + Print(s->reference));
  d.Line(1, Format("limiter idx=%u ", unsigned{s->videoLimiterIndex}) + Print(s->videoLimiter));
  d.Line(1, Format("rgb idx=%u ", unsigned{s->rgbLevelIndex}) + Print(s->rgbLevel));
  d.Line(1, Format("audio-level idx=%u ", unsigned{s->audioLevelIndex}) + Print(s->audioLevel));
  d.Line(1, Format("audio-input idx=%u ", unsigned{s->audioInputIndex}) + Print(s->audioInput));
  d.Line(1, Format("overlay-fg idx=%u ", unsigned{s->overlayForegroundIndex}) +
                Print(s->overlayForeground));
  d.Line(1, Format("overlay-bg idx=%u ", unsigned{s->overlayBackgroundIndex}) +
                Print(s->overlayBackground));
}

// Lists printed once for the board, outside the loop over formats. serialCard is used for a single
// list, the time code inputs, to set beside the same list of the first card.
void DumpBoardLists(Dumper& d, CQMX2Card2& card, CQMX2Card2& serialCard,
                    const Card2DumpAccess& access) {
  d.List<QMX2RGBLevelDescription>(0, "rgb-level", card.GetNumberofRGBLevels(),
                                  Bind(card, &CQMX2Card2::GetRGBLevelDescription),
                                  Bind(card, &CQMX2Card2::FillRGBLevelDefault));
  d.List<QMX2VideoLimiterDescription>(0, "video-limiter", card.GetNumberofVideoLimiters(),
                                      Bind(card, &CQMX2Card2::GetVideoLimiterDescription),
                                      Bind(card, &CQMX2Card2::FillVideoLimiterDefault));
  d.List<QMX2AudioLevelDescription>(0, "audio-level", card.GetNumberofAudioLevels(),
                                    Bind(card, &CQMX2Card2::GetAudioLevelDescription),
                                    Bind(card, &CQMX2Card2::FillAudioLevelDefault));
  d.List<QMX2ReferenceDescription>(0, "reference", card.GetNumberofReferences(),
                                   Bind(card, &CQMX2Card2::GetReferenceDescription),
                                   Bind(card, &CQMX2Card2::FillReferenceDefault));
  d.List<QMX2VideoSyncOutputDescription>(0, "sync-output", card.GetNumberofVideoSyncOutputs(),
                                         Bind(card, &CQMX2Card2::GetVideoSyncOutputDescription),
                                         Bind(card, &CQMX2Card2::FillVideoSyncOutputDefault));
  d.List<QMX2OverlayVDescription>(0, "overlay-fg", card.GetNumberofOverlayVFGOptions(),
                                  Bind(card, &CQMX2Card2::GetOverlayVFGDescription),
                                  Bind(card, &CQMX2Card2::FillOverlayVFGDefault));
  d.List<QMX2OverlayVDescription>(0, "overlay-bg", card.GetNumberofOverlayVBGOptions(),
                                  Bind(card, &CQMX2Card2::GetOverlayVBGDescription),
                                  Bind(card, &CQMX2Card2::FillOverlayVBGDefault));
  d.List<QMX2TestPatternDescription>(0, "test-pattern", card.GetNumberofTestPatterns(),
                                     Bind(card, &CQMX2Card2::GetTestPatternDescription));
  d.List<QMX2TimeCodeInputDescription>(0, "timecode serial=0", card.GetNumberofTimeCodeInputs(),
                                       Bind(card, &CQMX2Card2::GetTimeCodeInputDescription),
                                       Bind(card, &CQMX2Card2::FillTimeCodeInputDefault));
  // Register 72 is already back at 0 here. What differs from the list above therefore comes from
  // the value it had while serialCard was opened.
  d.List<QMX2TimeCodeInputDescription>(0, "timecode serial=1",
                                       serialCard.GetNumberofTimeCodeInputs(),
                                       Bind(serialCard, &CQMX2Card2::GetTimeCodeInputDescription),
                                       Bind(serialCard, &CQMX2Card2::FillTimeCodeInputDefault));
  // Only the first element names its type and the other three take it. The four passes cover no
  // audio, embedded only, AES only and both.
  for (auto [embedded, aes] : {std::pair{0, 0}, {1, 0}, {0, 1}, {1, 1}}) {
    // Writes the whole register, so bits other than these two are cleared. With both present the
    // value is 0x400000 + 0x200000 = 0x600000.
    access.setRegister(RegAudControl,
                       (embedded ? kEmbeddedAudioBit : 0) | (aes ? kAESAudioBit : 0));
    // Read after the register is set, because the list is meant to show the effect of the bits.
    // The same count bounds the track lines, which also go one row past the end.
    const int count = card.GetNumberofAudioInputs();
    d.List<QMX2AudioInputDescription>(0, Format("audio-input embedded=%d aes=%d", embedded, aes),
                                      count, Bind(card, &CQMX2Card2::GetAudioInputDescription),
                                      Bind(card, &CQMX2Card2::FillAudioInputDefault));
    for (int i = 0; i <= count; ++i) {
      // A marker like the 77 for indexes: 99 in the text means that no track count was written.
      unsigned tracks = 99;
      const bool ok = card.GetMaxAudioTracks(static_cast<unsigned>(i), tracks);
      d.Line(1, Format("max-tracks [%d] %s %u", i, TF(ok), tracks));
    }
  }
  // Back to the value the cards were opened under, so the sections after this one do not run with
  // both audio bits set.
  access.setRegister(RegAudControl, 0);

  std::vector<uint32_t> codes;
  for (uint32_t c = 0; c <= 26; ++c) codes.push_back(c);
  // Together with 0 to 26 this makes 35 codes. A code without a name is still printed, with the
  // refusal and the text left in the buffer.
  for (uint32_t c : {32u, 33u, 34u, 35u, 64u, 65u, 66u, 67u}) codes.push_back(c);
  for (uint32_t c : codes) {
    // The rest of the array is zeroed, so the text stays terminated when the call writes nothing.
    char text[64] = "(unset)";
    const bool ok = card.GetVideoFormatName(static_cast<QMX2VideoFormat>(c), text);
    d.Line(0, Format("format-name %u %s ", c, TF(ok)) + Q(text));
  }
}

// The mode is only a label for the title. The caller must pass a card that was opened in that
// mode.
void DumpFormatLists(Dumper& d, CQMX2Card2& card, int mode) {
  d.List<QMX2VideoFormatDescription>(0, Format("video-format mode=%d", mode),
                                     card.GetNumberofVideoFormats(),
                                     Bind(card, &CQMX2Card2::GetVideoFormatDescription),
                                     Bind(card, &CQMX2Card2::FillVideoFormatDefault));
  for (const char* name :
       {"1920x1080 @ 29.97i", "720x486 @ 29.97i", "1280x720 @ 59.94p", "720x486"}) {
    // Only the name is filled in and the other fields are zero, so the result shows what a lookup
    // by name alone finds. The last name has no rate, which shows how a partial name is answered.
    QMX2VideoFormatDescription probe{};
    // An unchecked copy: the longest name here needs 19 bytes with its terminator, and the name
    // field must hold that.
    std::strcpy(probe.name, name);
    unsigned index = kUnsetIndex;
    const bool ok = card.GetVideoFormatDescriptionNum(probe, index);
    d.Line(1, Format("lookup \"%s\" %s idx=%u", name, TF(ok), index));
  }
}

void DumpPerFormat(Dumper& d, CQMX2Card2& card) {
  const int formats = card.GetNumberofVideoFormats();
  for (int fi = 0; fi < formats; ++fi) {
    // The primary format goes in first, as the second-format lists are read under it.
    ChooseFormat(card, static_cast<unsigned>(fi));
    QMX2VideoFormatDescription row{};
    card.GetVideoFormatDescription(static_cast<unsigned>(fi), row);
    d.Line(0, Format("format [%d] ", fi) + Q(Text(row.name)));
    d.List<QMX2SecondVideoInputFormatDescription>(
        1, "second-input", card.GetNumberofSecondVideoInputFormats(),
        Bind(card, &CQMX2Card2::GetSecondVideoInputFormatDescription),
        Bind(card, &CQMX2Card2::FillSecondVideoInputFormatDefault));
    // At this point the settings still hold the second formats of the last state tried for the
    // previous format, or those from opening for format 0. The order of the formats is therefore
    // part of the expected text.
    d.Fill<QMX2SecondVideoInputFormatDescription>(
        2, "prev", Bind(card, &CQMX2Card2::FillSecondVideoInputFormatPrev));
    d.List<QMX2SecondVideoOutputFormatDescription>(
        1, "second-output", card.GetNumberofSecondVideoOutputFormats(),
        Bind(card, &CQMX2Card2::GetSecondVideoOutputFormatDescription),
        Bind(card, &CQMX2Card2::FillSecondVideoOutputFormatDefault));
    d.Fill<QMX2SecondVideoOutputFormatDescription>(
        2, "prev", Bind(card, &CQMX2Card2::FillSecondVideoOutputFormatPrev));

    // Rows of the second input (a), second output (b) and video input (v) to choose together.
    struct State {
      unsigned a, b, v;
    };
    // The states are collected before they are dumped, because finding them already changes the
    // settings. With two second inputs, three second outputs and more than three video inputs the
    // list is (0,0,0), (1,0,0), (1,0,3), (0,1,0), (0,2,0).
    std::vector<State> states;
    const int inputs = card.GetNumberofSecondVideoInputFormats();
    const int outputs = card.GetNumberofSecondVideoOutputFormats();
    // At least one pass, so state (0,0,0) exists even for a format without second inputs.
    for (int a = 0; a < std::max(1, inputs); ++a) {
      states.push_back({static_cast<unsigned>(a), 0, 0});
      ChooseSecondFormats(card, static_cast<unsigned>(a), 0);
      ChooseVideoInput(card, 0);
      // The count is asked after row a is chosen, since it may depend on it. Row 3 is added only
      // where it exists and a second input other than row 0 is in use.
      if (a > 0 && card.GetNumberofVideoInputs() > 3)
        states.push_back({static_cast<unsigned>(a), 0, 3});
    }
    // Starts at 1 because (0,0,0) is in the list already. Second outputs are tried only with
    // second input row 0, not crossed with the others.
    for (int b = 1; b < outputs; ++b) states.push_back({0, static_cast<unsigned>(b), 0});
    for (const State& s : states) {
      // Each helper copies a row the card describes at that moment, so the order runs from the
      // choice others depend on to the dependent ones. It also undoes what DumpState left behind.
      ChooseSecondFormats(card, s.a, s.b);
      ChooseVideoInput(card, s.v);
      ChooseSDI1Output(card, 0);
      d.Line(1, Format("state second-input=%u second-output=%u video-input=%u", s.a, s.b, s.v));
      // Only the first state of a format gets the long carry-over probes, which keeps the text
      // from repeating them for each second format.
      DumpState(d, card, s.a == 0 && s.b == 0 && s.v == 0);
    }
  }
}

// A shorter pass for the card in usage mode 2: only the SDI lists, with second formats and video
// input on row 0.
void DumpMode2Outputs(Dumper& d, CQMX2Card2& card) {
  const int formats = card.GetNumberofVideoFormats();
  for (int fi = 0; fi < formats; ++fi) {
    ChooseFormat(card, static_cast<unsigned>(fi));
    ChooseSecondFormats(card, 0, 0);
    ChooseVideoInput(card, 0);
    QMX2VideoFormatDescription row{};
    card.GetVideoFormatDescription(static_cast<unsigned>(fi), row);
    d.Line(0, Format("mode2 format [%d] ", fi) + Q(Text(row.name)));
    // The previous format's loop left SDI 1 on its last row. This puts it on row 0 before the SDI
    // 1 list is read.
    ChooseSDI1Output(card, 0);
    d.List<QMX2SDIOutputDescription>(1, "sdi1", card.GetNumberofSDI1Outputs(),
                                     Bind(card, &CQMX2Card2::GetSDI1OutputDescription),
                                     Bind(card, &CQMX2Card2::FillSDI1OutputDefault));
    const int sdi1Count = card.GetNumberofSDI1Outputs();
    for (int j = 0; j < sdi1Count; ++j) {
      ChooseSDI1Output(card, static_cast<unsigned>(j));
      d.List<QMX2SDIOutputDescription>(1, Format("sdi2 after sdi1[%d]", j),
                                       card.GetNumberofSDI2Outputs(),
                                       Bind(card, &CQMX2Card2::GetSDI2OutputDescription),
                                       Bind(card, &CQMX2Card2::FillSDI2OutputDefault));
    }
  }
}

}  // namespace

std::string DumpCard2Descriptions(const std::string& boardName, uint32_t boardID,
                                  const Card2DumpAccess& access) {
  std::string out;
  Dumper d(out);
  // Both registers are cleared before the first open, so that card starts without the serial bit
  // and the audio bits.
  access.setRegister(72, 0);
  access.setRegister(RegAudControl, 0);
  CQMX2Card2& card = access.open(1);
  // The bit is set around this one open only. The three cards stay open together, each with
  // settings of its own, so edits to one do not reach the others.
  access.setRegister(72, kSerialControlBit);
  CQMX2Card2& serialCard = access.open(1);
  access.setRegister(72, 0);
  CQMX2Card2& mode2Card = access.open(2);

  d.Line(0, Format("board %s 0x%08x", boardName.c_str(), boardID));
  QMX2Card2Identity identity{};
  card.GetQMX2Card2Identity(&identity);
  char typeName[64] = {};
  card.GetBoardTypeName(typeName);
  d.Line(0, "identity " + Q(Text(identity.displayName)) + " type-name " + Q(typeName));
  d.Line(0, std::string("labels input1=") + Q(card.GetVideoInput1Label()) +
                " output2=" + Q(card.GetVideoOutput2Label()));

  // The sections that only read come first. DumpPerFormat leaves card on the last state it tried,
  // so a section that needs the opening settings must stay above it.
  DumpDefaults(d, card);
  DumpBoardLists(d, card, serialCard, access);
  DumpFormatLists(d, card, 1);
  DumpFormatLists(d, mode2Card, 2);
  DumpPerFormat(d, card);
  DumpMode2Outputs(d, mode2Card);
  return out;
}

// The capture engine's life cycle, the card settings it offers the dialog,
// its status texts and the capture parameters. Writer choices live in
// pn_pyra_capture_writer.cpp, queueing, starting and stopping a capture in
// pn_pyra_capture_queue.cpp, the threads and the preview in
// capture_threads.cpp.
#include "recorder/pn_pyra_capture.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "cf/cf_bundle.h"
#include "foundation/pn_os.h"
#include "recorder/pn_pyra_capture_impl.h"
#include "recorder/pn_pyra_capture_text.h"

namespace {

// Opens, claims and releases one capture board, and lets the dialog read and change its settings
// and the capture parameters. The choices live in the info record of impl_, which is written to
// the card on activation, or before a setting change if it has not been applied yet, and is read
// back after a successful change. The card settings share one table of member pointers, so their
// public calls are thin wrappers over four common methods. A semaphore with a count of one, tried
// without waiting, guards changes; code that holds it must release it before calling a method that
// takes it, such as DesktopDisplay.
constexpr uint32_t FourCC(const char (&c)[5]) {
  return uint32_t(uint8_t(c[0])) << 24 | uint32_t(uint8_t(c[1])) << 16 |
         uint32_t(uint8_t(c[2])) << 8 | uint8_t(c[3]);
}

// Register 72 bit 8: the serial port is the card's.
constexpr unsigned kSerialRegister = 72;
constexpr unsigned kSerialBit = 1u << 8;

}  // namespace

// ---- Construction and the semaphore -----------------------------------------------

PnPyraCapture::PnPyraCapture(PnRecorderBuild build)
    : build_(build), impl_(std::make_unique<Impl>()) {
  // At least one processor is assumed, even if the system call reports none.
  impl_->processors = std::max(1, PnGetNumProcs());
  impl_->run.card = &card_;
}

PnPyraCapture::~PnPyraCapture() { CloseCapture(); }

bool PnPyraCapture::Busy() const { return !open_ || IsQueued() || IsCapturing(); }
bool PnPyraCapture::BusyOrInactive() const { return Busy() || !active_; }

bool PnPyraCapture::TakeSemaphore() {
  // The wait time of 0 makes this a try: a semaphore held elsewhere, or not yet created, answers
  // false at once.
  return impl_->semaphore && PnWaitForSemaphore(impl_->semaphore, 0) == 0;
}
void PnPyraCapture::ReleaseSemaphore() {
  if (impl_->semaphore) PnReleaseSemaphore(impl_->semaphore);
}

// ---- Life cycle ---------------------------------------------------------------------

PnErr PnPyraCapture::OpenCapture(const OurBoardInfo* board, int32_t boardIndex, bool buildFlag) {
  // Opening again first takes the engine back to closed, so a second call neither leaks the card
  // nor the semaphore.
  if (active_) DeactivateCapture();
  if (open_) CloseCapture();
  if (!board || !card_.OpenCard2(1, board, static_cast<uint32_t>(boardIndex))) {
    return kPnErrFailure;
  }
  open_ = true;
  boardIndex_ = boardIndex;
  card_.GetQMX2Card2Identity(&impl_->info.identity);
  // The defaults are read from the card, so this has to follow OpenCard2.
  FillDefaultPyraCaptureSettings(&impl_->info, buildFlag);
  impl_->semaphore = PnCreateSemaphore(1, 1, nullptr);
  if (!impl_->semaphore) {
    // Without the semaphore the setters could not work, so the card is closed again and the engine
    // stays closed.
    card_.CloseCard2();
    open_ = false;
    return kPnErrFailure;
  }
  unsigned value = 0;
  // A failed register read counts as no serial control, and NumCaptureTypes then leaves out the
  // in/out capture.
  serialControl_ = card_.ReadRegister(kSerialRegister, &value) && (value & kSerialBit) != 0;
  card_.FillQMX2Card2Settings(&impl_->info.settings);
  SetCaptureFileType(impl_->info.fileType, true);
  uint32_t code = kPnPyraUnknownAppID;
  // An ID that cannot be found here does not fail the opening; AcquireCard tries once more.
  if (GetCurrentAppID(code) == kPnErrSuccess) appID_ = code;
  return kPnErrSuccess;
}

PnErr PnPyraCapture::CloseCapture() {
  // Deactivating talks to the card and takes the semaphore, so it comes before both are given up.
  if (active_) DeactivateCapture();
  if (open_) card_.CloseCard2();
  open_ = false;
  if (impl_->writer) {
    impl_->writer->Close();
    impl_->writer.reset();
  }
  if (impl_->semaphore) {
    PnCloseSemaphore(impl_->semaphore);
    impl_->semaphore = nullptr;
  }
  impl_->owner = nullptr;
  // An engine that was open but not active has not gone through DeactivateCapture, so the ring is
  // released here as well.
  PnFreeCaptureRing(impl_->run);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCurrentAppID(uint32_t& code) {
  uint32_t type = 0, creator = 0;
  if (!CfMainBundlePackageInfo(type, creator)) return kPnErrFailure;
  // Success does not mean the ID is known: a bundle that is neither an application nor the Finder
  // leaves the unknown value in code, and AcquireCard refuses it.
  code = kPnPyraUnknownAppID;
  // FourCC packs the first letter into the highest byte, so "APPL" becomes 0x4150504C.
  if (type == FourCC("APPL")) {
    code = creator;
  } else if (type == FourCC("FNDR") && creator == FourCC("MACS")) {
    code = FourCC("app0");
  }
  return kPnErrSuccess;
}

// Claims the card's input stream for this process. If the claim fails, the present holder is
// looked up, and a claim left by a process that no longer exists is released before a second and
// last try.
PnErr PnPyraCapture::AcquireCard() {
  if (appID_ == kPnPyraUnknownAppID) {
    uint32_t code = kPnPyraUnknownAppID;
    if (GetCurrentAppID(code) == kPnErrSuccess) appID_ = code;
    if (appID_ == kPnPyraUnknownAppID) return kPnErrFailure;
  }
  const int self = static_cast<int>(getpid());
  if (card_.AcquireStreamForApplication(appID_, self)) return kPnErrSuccess;
  unsigned holderApp = 0;
  int holder = 0;
  if (!card_.GetStreamingApplication(&holderApp, &holder)) return kPnErrFailure;
  // With no holder, or with this process itself as holder, there is no dead claim to clear, so the
  // failure stands.
  if (holder == 0 || holder == self) return kPnErrFailure;
  // A holder that belongs to another user answers EPERM: it is alive.
  if (kill(holder, 0) == 0 || errno == EPERM) return kPnErrFailure;
  card_.ReleaseStreamForApplication(holderApp, holder);
  return card_.AcquireStreamForApplication(appID_, self) ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnPyraCapture::ReleaseCard() {
  card_.ReleaseStreamForApplication(appID_, static_cast<int>(getpid()));
  return kPnErrSuccess;
}

PnErr PnPyraCapture::ActivateCapture(PnPyraCaptureInfo* boardRecord) {
  if (!open_ || active_ || AcquireCard() != kPnErrSuccess) return kPnErrFailure;
  // The stream is claimed before the settings are written, so a board another process holds is not
  // changed. If writing fails, the claim is given back.
  if (!card_.SetQMX2Card2Settings(&impl_->info.settings, true, true)) {
    ReleaseCard();
    return kPnErrFailure;
  }
  settingsApplied_ = true;
  card_.ActivateCapture();
  active_ = true;
  // A format chosen through SetPyraBestSettings goes on top of the stored settings. The record is
  // then read back from the card, so that it and the caller's copy match what the card took.
  if (impl_->bestSettings >= 0) {
    if (card_.SetVideoFormat2(static_cast<unsigned>(impl_->bestSettings), true) &&
        card_.GetQMX2Card2Settings(&impl_->info.settings) && boardRecord) {
      std::memcpy(&boardRecord->settings, &impl_->info.settings, sizeof(QMX2Card2Settings));
    }
    // The choice serves one activation, whether or not the card accepted it.
    impl_->bestSettings = -1;
  }
  // This needs active_ to be set already, as DesktopDisplay does nothing on an inactive engine.
  DesktopDisplay(true, true);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::DeactivateCapture() {
  if (!active_) return kPnErrFailure;
  // The running capture ends first, while the card is still active and claimed.
  if (IsQueued() || IsCapturing()) StopCapture();
  // active_ and settingsApplied_ must still be set here: without the first DesktopDisplay returns
  // at once, and without the second it sends no black.
  DesktopDisplay(false, true);
  card_.PassThru(false);
  card_.DeactivateCapture(true, false);
  active_ = false;
  settingsApplied_ = false;
  ReleaseCard();
  // The takes' ring goes with the card: an engine that is not capturing
  // holds no frames' worth of memory.
  PnFreeCaptureRing(impl_->run);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::DesktopDisplay(bool enable, bool passThru) {
  // Nothing to change and a busy semaphore both answer success. A caller that must know whether
  // the switch took place has to look at IsDisplay2DesktopEnabled.
  if (!active_ || desktopDisplay_ == enable || !TakeSemaphore()) return kPnErrSuccess;
  desktopDisplay_ = enable;
  if (passThru) {
    card_.PassThru(enable);
    // Once pass-through is off, black replaces the last picture on the output, provided the stored
    // settings are on the card.
    if (!enable && settingsApplied_) SendBlack();
  }
  ReleaseSemaphore();
  return kPnErrSuccess;
}

void PnPyraCapture::SendBlack() {
  // The 8-bit format is the starting value; the card then fills in the format channel 1 uses, so
  // the pattern matches the frame buffer.
  QMX2FrameBufferFormat format = QMX2_FBF_8BIT_YCBCR;
  card_.GetFrameBufferFormat(QMX2_CHANNEL1, &format);
  card_.SendTestPattern("Black", format);
}

// ---- Card settings ---------------------------------------------------------------------

namespace {

// How each card setting the dialog offers is read and chosen.
struct CardSetting {
  int (CQMX2Card2::*count)();
  bool (*name)(CQMX2Card2&, unsigned, char*);
  bool (CQMX2Card2::*get)(unsigned&);
  bool (*set)(CQMX2Card2&, unsigned);
  bool black;  // the card shows black after the change
};

// Adapts a describing method to the table: it fills a description of the setting's own type and
// copies out its name, bounded by the size of the name field.
template <typename Desc, bool (CQMX2Card2::*Describe)(unsigned, Desc&)>
bool NameOf(CQMX2Card2& card, unsigned index, char* text) {
  Desc desc{};
  if (!(card.*Describe)(index, desc)) return false;
  PnPyraPutText(text, desc.name, sizeof desc.name);
  return true;
}

// Adapts a setter that takes just the index.
template <bool (CQMX2Card2::*Set)(unsigned)>
bool Plain(CQMX2Card2& card, unsigned index) {
  return (card.*Set)(index);
}

// Adapts a setter with a second argument, which is passed as true.
template <bool (CQMX2Card2::*Set)(unsigned, bool)>
bool Cascading(CQMX2Card2& card, unsigned index) {
  return (card.*Set)(index, true);
}

// The values are row numbers of kSettings, so both must keep the same order. A row added or moved
// in one alone would make a setting act on its neighbour.
enum SettingId {
  kVideoFormat,
  kSecondInput,
  kConvertMode,
  kRGBLevel,
  kVideoInput,
  kAudioInput,
  kSDI1,
  kSDI2,
  kAnalog,
  kAudioLevel,
  kTimeCodeInput,
};

using C = CQMX2Card2;
const CardSetting kSettings[] = {
    {&C::GetNumberofVideoFormats,
     NameOf<QMX2VideoFormatDescription, &C::GetVideoFormatDescription>, &C::GetVideoFormat2,
     Cascading<&C::SetVideoFormat2>, true},
    {&C::GetNumberofSecondVideoInputFormats,
     NameOf<QMX2SecondVideoInputFormatDescription, &C::GetSecondVideoInputFormatDescription>,
     &C::GetSecondVideoInputFormat, Cascading<&C::SetSecondVideoInputFormat>, true},
    {&C::GetNumberofConvertVideoModes,
     NameOf<QMX2ConvertVideoModeDescription, &C::GetConvertVideoModeDescription>,
     &C::GetConvertVideoMode, Plain<&C::SetConvertVideoMode>, true},
    {&C::GetNumberofRGBLevels, NameOf<QMX2RGBLevelDescription, &C::GetRGBLevelDescription>,
     &C::GetRGBLevel, Plain<&C::SetRGBLevel>, true},
    {&C::GetNumberofVideoInputs, NameOf<QMX2VideoInputDescription, &C::GetVideoInputDescription>,
     &C::GetVideoInput, Plain<&C::SetVideoInput>, true},
    {&C::GetNumberofAudioInputs, NameOf<QMX2AudioInputDescription, &C::GetAudioInputDescription>,
     &C::GetAudioInput, Plain<&C::SetAudioInput>, false},
    {&C::GetNumberofSDI1Outputs, NameOf<QMX2SDIOutputDescription, &C::GetSDI1OutputDescription>,
     &C::GetSDI1Output, Plain<&C::SetSDI1Output>, false},
    {&C::GetNumberofSDI2Outputs, NameOf<QMX2SDIOutputDescription, &C::GetSDI2OutputDescription>,
     &C::GetSDI2Output, Plain<&C::SetSDI2Output>, false},
    {&C::GetNumberofAnalogOutputs,
     NameOf<QMX2AnalogOutputDescription, &C::GetAnalogOutputDescription>, &C::GetAnalogOutput,
     Plain<&C::SetAnalogOutput>, false},
    {&C::GetNumberofAudioLevels, NameOf<QMX2AudioLevelDescription, &C::GetAudioLevelDescription>,
     &C::GetAudioLevel, Plain<&C::SetAudioLevel>, false},
    {&C::GetNumberofTimeCodeInputs,
     NameOf<QMX2TimeCodeInputDescription, &C::GetTimeCodeInputDescription>, &C::GetTimeCodeInput,
     Plain<&C::SetTimeCodeInput>, false},
};

}  // namespace

int32_t PnPyraCapture::SettingCount(int id) {
  if (!open_) return 0;
  const CardSetting& setting = kSettings[id];
  // A negative count from the card is treated as none, so SettingName then refuses any index.
  return std::max(0, (card_.*setting.count)());
}

PnErr PnPyraCapture::SettingName(int id, int32_t index, char* text) {
  if (!text) return kPnErrFailure;
  // The text is emptied before the checks, so a caller that ignores the result finds an empty name
  // and not old contents.
  text[0] = '\0';
  if (!open_ || index < 0 || index >= SettingCount(id)) return kPnErrFailure;
  return kSettings[id].name(card_, static_cast<unsigned>(index), text) ? kPnErrSuccess
                                                                      : kPnErrFailure;
}

// Asks the card for the current choice. The overloads that fill a description read the stored
// record instead. On failure index is left as it was.
PnErr PnPyraCapture::SettingGet(int id, int32_t& index) {
  unsigned value = 0;
  const CardSetting& setting = kSettings[id];
  if (!open_ || !(card_.*setting.get)(value)) return kPnErrFailure;
  index = static_cast<int32_t>(value);
  return kPnErrSuccess;
}

// Changes one setting in a fixed order: desktop display off, semaphore taken, card changed, record
// read back, semaphore released, display on again. The upper bound of the index is left to the
// card's setter.
PnErr PnPyraCapture::SettingSet(int id, int32_t index) {
  if (BusyOrInactive() || index < 0) return kPnErrFailure;
  // DesktopDisplay takes the semaphore itself, so it has to run before TakeSemaphore here and,
  // further down, after ReleaseSemaphore.
  DesktopDisplay(false, true);
  if (!TakeSemaphore()) {
    DesktopDisplay(true, true);
    return kPnErrFailure;
  }
  // The whole stored record goes to the card first if it is not there yet; otherwise the read-back
  // below would replace the stored choices with whatever the card held.
  if (!settingsApplied_) {
    card_.SetQMX2Card2Settings(&impl_->info.settings, true, true);
    settingsApplied_ = true;
  }
  const bool ok = kSettings[id].set(card_, static_cast<unsigned>(index));
  if (ok) {
    // The full record is read back, not just the changed field, since one change can affect other
    // settings.
    card_.GetQMX2Card2Settings(&impl_->info.settings);
    if (kSettings[id].black) SendBlack();
    // The duration counts frames, so a new video format sets it back to 1.
    if (id == kVideoFormat) impl_->currentDuration = 1;
  }
  ReleaseSemaphore();
  DesktopDisplay(true, true);
  if (ok && id == kAudioInput) {
    // The stored audio format goes through its own setter again after an input change. Its result
    // is not used, so the input change counts as done either way.
    SetCaptureFileTypeAFormat(impl_->info.perType[StoredFileType()].audioFormat);
  }
  // A writer format the board cannot capture in at the new video format is
  // no longer offered: the choice moves to one that is.
  if (ok && id == kVideoFormat) {
    const int32_t stored = impl_->info.perType[StoredFileType()].videoFormat;
    if (!Offers(stored)) StoreVideoFormat(FirstOffered());
  }
  return ok ? kPnErrSuccess : kPnErrFailure;
}

// For VideoFormat this makes NumVideoFormats, GetVideoFormatName, GetVideoFormat and
// SetVideoFormat. The Id is a constant of SettingId, which is why the shared methods index
// kSettings without a range check.
#define PN_PYRA_SETTING(X, Id)                                                              \
  int32_t PnPyraCapture::Num##X##s() { return SettingCount(Id); }                            \
  PnErr PnPyraCapture::Get##X##Name(int32_t i, char* text) { return SettingName(Id, i, text); } \
  PnErr PnPyraCapture::Get##X(int32_t& i) { return SettingGet(Id, i); }                       \
  PnErr PnPyraCapture::Set##X(int32_t i) { return SettingSet(Id, i); }
PN_PYRA_SETTING(VideoFormat, kVideoFormat)
PN_PYRA_SETTING(SecondVideoInputFormat, kSecondInput)
PN_PYRA_SETTING(ConvertVideoMode, kConvertMode)
PN_PYRA_SETTING(RGBLevel, kRGBLevel)
PN_PYRA_SETTING(VideoInput, kVideoInput)
PN_PYRA_SETTING(AudioInput, kAudioInput)
PN_PYRA_SETTING(SDI1Output, kSDI1)
PN_PYRA_SETTING(SDI2Output, kSDI2)
PN_PYRA_SETTING(AnalogOutput, kAnalog)
PN_PYRA_SETTING(AudioLevel, kAudioLevel)
PN_PYRA_SETTING(TimeCodeInput, kTimeCodeInput)
#undef PN_PYRA_SETTING

PnErr PnPyraCapture::GetVideoFormat(QMX2VideoFormatDescription* desc) {
  if (!desc || !open_) return kPnErrFailure;
  // The description comes from the stored record, so it is available on an open board that is not
  // active.
  std::memcpy(desc, &impl_->info.settings.videoFormat, sizeof *desc);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetVideoFormatDesc(int32_t index, QMX2VideoFormatDescription* desc) {
  if (!desc || !open_ || index < 0) return kPnErrFailure;
  return card_.GetVideoFormatDescription(static_cast<unsigned>(index), *desc) ? kPnErrSuccess
                                                                            : kPnErrFailure;
}

PnErr PnPyraCapture::GetConvertVideoMode(QMX2ConvertVideoModeDescription* desc) {
  if (!desc || !open_) return kPnErrFailure;
  std::memcpy(desc, &impl_->info.settings.convertVideoMode, sizeof *desc);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetSecondVideoInputFormat(QMX2SecondVideoInputFormatDescription* desc) {
  if (!desc || !open_) return kPnErrFailure;
  std::memcpy(desc, &impl_->info.settings.secondVideoInputFormat, sizeof *desc);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetVideoInput(QMX2VideoInputDescription* desc) {
  if (!desc || !open_) return kPnErrFailure;
  std::memcpy(desc, &impl_->info.settings.videoInput, sizeof *desc);
  return kPnErrSuccess;
}

bool PnPyraCapture::DoesIncomingVideoMatch() {
  // The card answers with a code, and 0 is the one that counts as a match.
  return open_ && active_ && card_.IsIncomingVideoValid() == 0;
}

// ---- Status texts -----------------------------------------------------------------------

namespace {
// A name the card gives, or "Unknown Board" with -2 when it gives none.
PnErr CardName(bool open, CQMX2Card2& card, bool (CQMX2Card2::*get)(char*), char* text) {
  if (!text) return kPnErrFailure;
  char name[256] = {};
  // Text is written in both cases, so the dialog has something to show even when the result is a
  // failure.
  if (!open || !(card.*get)(name)) {
    PnPyraPutText(text, "Unknown Board");
    return kPnErrFailure;
  }
  PnPyraPutText(text, name);
  return kPnErrSuccess;
}
}  // namespace

PnErr PnPyraCapture::GetBoardName(char* text) {
  return CardName(open_, card_, &CQMX2Card2::GetBoardName, text);
}

bool PnPyraCapture::CardSettingsFit(const PnPyraCaptureInfo& record) {
  return open_ && card_.RecordFitsBoard(record.settings);
}

PnErr PnPyraCapture::GetBoardTypeName(char* text) {
  return CardName(open_, card_, &CQMX2Card2::GetBoardTypeName, text);
}

PnErr PnPyraCapture::GetSerialNumber(char* text) {
  if (!text) return kPnErrFailure;
  text[0] = '\0';
  if (!open_) return kPnErrFailure;
  char serial[16] = {};
  card_.GetSerialNumberString(serial);
  // The size argument bounds the copy to the 16 bytes of the local buffer.
  PnPyraPutText(text, serial, sizeof serial);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetPyraStatus(char* text) {
  if (!text) return kPnErrFailure;
  PnPyraPutText(text, !open_ ? "Not Open" : active_ ? "Active" : "Not Active");
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCaptureStatus(char* text) {
  if (!text) return kPnErrFailure;
  if (!active_) {
    PnPyraPutText(text, "Offline");
    return kPnErrSuccess;
  }
  char name[256] = {};
  card_.GetIncomingVideoName(name);
  // An active board without a named input signal shows as "Idle"; "Offline" is kept for an
  // inactive one.
  PnPyraPutText(text, name[0] ? name : "Idle");
  return kPnErrSuccess;
}

// ---- Capture parameters --------------------------------------------------------------

namespace {
// A folder or name of at most kPnPyraPathChars - 1 characters.
bool StorePath(std::wstring& into, const wchar_t* text) {
  if (!text) return false;
  const size_t n = wcsnlen(text, kPnPyraPathChars);
  // The limit leaves room for a terminator: with 2048 as the size, 2047 characters pass and 2048
  // are refused. A refused text leaves the stored one unchanged.
  if (n >= static_cast<size_t>(kPnPyraPathChars)) return false;
  into.assign(text, n);
  return true;
}
}  // namespace

PnErr PnPyraCapture::SetVideoDir(const wchar_t* folder) {
  // The folders can be set on a board that is open but not active, unlike the clip name below.
  if (Busy()) return kPnErrFailure;
  return StorePath(impl_->videoDir, folder) ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnPyraCapture::SetAudioDir(const wchar_t* folder) {
  if (Busy()) return kPnErrFailure;
  return StorePath(impl_->audioDir, folder) ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnPyraCapture::SetDefaultClipName(const wchar_t* name) {
  // The semaphore is tried last, after the other checks have passed, so an early return does not
  // leave it held. The other setters here keep the same order.
  if (BusyOrInactive() || !TakeSemaphore()) return kPnErrFailure;
  // A null or empty name selects the default clip name, so a capture does not end up without one.
  const bool ok = !name || !name[0] ? StorePath(impl_->clipName, L"Untitled Clip 01")
                                    : StorePath(impl_->clipName, name);
  ReleaseSemaphore();
  return ok ? kPnErrSuccess : kPnErrFailure;
}

PnErr PnPyraCapture::SetDuration(int32_t frames) {
  if (BusyOrInactive() || !TakeSemaphore()) return kPnErrFailure;
  // The value is stored as given; handles and the in-point offset below are clamped instead.
  impl_->currentDuration = frames;
  ReleaseSemaphore();
  return kPnErrSuccess;
}
int32_t PnPyraCapture::GetDuration() const { return impl_->currentDuration; }

PnErr PnPyraCapture::SetHandles(int32_t frames) {
  if (Busy() || !TakeSemaphore()) return kPnErrFailure;
  // Values out of range are pulled in and not refused: 1200 becomes 999 and -5 becomes 0.
  impl_->info.handles = std::clamp(frames, 0, 999);
  ReleaseSemaphore();
  return kPnErrSuccess;
}
int32_t PnPyraCapture::GetHandles() const { return impl_->info.handles; }

PnErr PnPyraCapture::SetVTRTCInPointOffset(int32_t frames) {
  if (Busy() || !TakeSemaphore()) return kPnErrFailure;
  // The offset may go either way by up to 30 frames, so 45 becomes 30 and -45 becomes -30.
  impl_->info.vtrInPointOffset = std::clamp(frames, -30, 30);
  ReleaseSemaphore();
  return kPnErrSuccess;
}
int32_t PnPyraCapture::GetVTRTCInPointOffset() const { return impl_->info.vtrInPointOffset; }

PnErr PnPyraCapture::SetSeqOffset(const char* text) {
  if (!text || BusyOrInactive() || !TakeSemaphore()) return kPnErrFailure;
  PnPyraPutField(impl_->info.seqOffset, text);
  ReleaseSemaphore();
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetSeqOffset(char* text) const {
  if (!text) return kPnErrFailure;
  PnPyraPutText(text, impl_->info.seqOffset, sizeof impl_->info.seqOffset);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::SetReelName(const char* text) {
  if (!text || BusyOrInactive() || !TakeSemaphore()) return kPnErrFailure;
  // An empty reel name is replaced, so the field holds a readable name after this call.
  PnPyraPutField(impl_->info.reelName, text[0] ? text : "Untitled");
  ReleaseSemaphore();
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetReelName(char* text) const {
  if (!text) return kPnErrFailure;
  PnPyraPutText(text, impl_->info.reelName, sizeof impl_->info.reelName);
  return kPnErrSuccess;
}

namespace {
// NumCaptureTypes cuts this list from the end, so the type that needs the serial port has to stay
// last.
const char* const kCaptureTypeNames[] = {"Capture Now", "Capture Duration", "Capture In/Out"};
}

int32_t PnPyraCapture::NumCaptureTypes() { return serialControl_ ? 3 : 2; }

PnErr PnPyraCapture::GetCaptureTypeName(int32_t index, char* text) {
  if (!text) return kPnErrFailure;
  // The same count guards names and choices, so on a board without serial control index 2 is
  // refused here and in SetCaptureType.
  if (index < 0 || index >= NumCaptureTypes()) {
    PnPyraPutText(text, "Cannot Capture.");
    return kPnErrFailure;
  }
  PnPyraPutText(text, kCaptureTypeNames[index]);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetCaptureType(int32_t& index) const {
  index = impl_->info.captureType;
  return kPnErrSuccess;
}

PnErr PnPyraCapture::SetCaptureType(int32_t index) {
  if (Busy() || index < 0 || index >= NumCaptureTypes() || !TakeSemaphore()) {
    return kPnErrFailure;
  }
  impl_->info.captureType = index;
  ReleaseSemaphore();
  return kPnErrSuccess;
}

PnErr PnPyraCapture::SetPyraCaptureSettings(const PnPyraCaptureInfo* info) {
  if (!info) return kPnErrFailure;
  // The whole record is replaced, but the card is not touched. The settings reach it with
  // ActivateCapture, or with SettingSet while settingsApplied_ is false.
  std::memcpy(&impl_->info, info, sizeof impl_->info);
  if (build_ == PnRecorderBuild::kSequence) SetCaptureFileType(impl_->info.fileType, false);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetPyraCaptureSettings(PnPyraCaptureInfo* info) const {
  if (!info) return kPnErrFailure;
  std::memcpy(info, &impl_->info, sizeof *info);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::SetPyraBestSettings(int32_t index) {
  // Held until the next ActivateCapture, which uses it as a video format index and sets it back to
  // -1; a negative value means no choice.
  impl_->bestSettings = index;
  return kPnErrSuccess;
}

PnErr PnPyraCapture::FillDefaultPyraCaptureSettings(PnPyraCaptureInfo* info, bool buildFlag) {
  // If the card gives no defaults, the function stops before it writes the other fields, so the
  // caller must check the result.
  if (!info || !card_.FillDefaultQMX2Card2Settings(info->settings)) return kPnErrFailure;
  card_.GetQMX2Card2Identity(&info->identity);
  info->magic = kPnPyraCaptureInfoMagic;
  // File type 2 needs both the flag and the movie build; the sequence build starts at 0 whatever
  // the flag says.
  info->fileType = buildFlag && build_ == PnRecorderBuild::kMovie ? 2 : 0;
  for (PnPyraFileTypeChoice& c : info->perType) c = {0, 0, 0, 0, -1};
  info->captureType = 0;
  PnPyraPutField(info->seqOffset, "000000");
  PnPyraPutField(info->reelName, "Untitled");
  info->vtrInPointOffset = 0;
  info->handles = 0;
  // The duration belongs to the engine and not to the record, so it is reset even when the caller
  // fills a record of its own.
  impl_->currentDuration = 1;
  return kPnErrSuccess;
}

int32_t PnPyraCapture::GetTimeCodeInputKind() const {
  return open_ ? static_cast<int32_t>(impl_->info.settings.timeCodeInput.source) : -1;
}

PnErr PnPyraCapture::SetStartTimeCodeText(const char* text) {
  if (!text) return kPnErrFailure;
  PnPyraPutField(impl_->run.startTCText, text);
  return kPnErrSuccess;
}

PnErr PnPyraCapture::GetStartTimeCodeText(char* text) const {
  if (!text) return kPnErrFailure;
  // The whole field is copied, terminator and unused bytes included, so the caller's buffer must
  // be at least as large as startTCText.
  std::memcpy(text, impl_->run.startTCText, sizeof impl_->run.startTCText);
  return kPnErrSuccess;
}

bool PnPyraCapture::GetFirstRP188(RP188_STRUCT& record) const {
  // The flag is read with acquire order before the record is copied, so what a thread wrote before
  // setting it with release order is visible here. If no transfer has been seen, record stays
  // untouched.
  if (!IsFirstTransferSeen()) return false;
  record = impl_->run.firstRP188;
  return true;
}

bool PnPyraCapture::IsFirstTransferSeen() const {
  return impl_->run.firstTransfer.load(std::memory_order_acquire);
}

void PnPyraCapture::ClearFirstTransfer() {
  impl_->run.firstTransfer.store(false, std::memory_order_release);
}

void PnPyraCapture::SetStartTimeCodeGiven(bool given) {
  // The release order makes a start text written before this call visible to a thread that then
  // reads the flag as set.
  impl_->run.startTCGiven.store(given, std::memory_order_release);
}

bool PnPyraCapture::IsStartTimeCodeGiven() const {
  return impl_->run.startTCGiven.load(std::memory_order_acquire);
}

PnErr PnPyraCapture::GetClipPictureSize(int32_t& width, int32_t& height) {
  // When closed, both values stay as the caller set them; the recorder's preview relies on this
  // for its default size.
  if (!open_) return kPnErrFailure;
  width = static_cast<int32_t>(impl_->info.settings.videoFormat.width);
  height = static_cast<int32_t>(impl_->info.settings.videoFormat.height);
  return kPnErrSuccess;
}

int32_t PnPyraCapture::StoredFileType() const {
  // SetPyraCaptureSettings copies records without checking them, so the stored type is clamped
  // before it serves as an index into perType.
  return std::clamp(int32_t{impl_->info.fileType}, 0, kPnPyraMaxFileTypes - 1);
}

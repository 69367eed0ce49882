/*
 * Plays the compositing host for an output plug-in: it hands out suite function tables, runs the
 * plug-in's entry and death hooks, and records what the plug-in did. The suite functions are
 * static and find their host through Current(), so a host must be alive while the plug-in calls
 * them. What the entry registers is attached to the module CallEntry is running at that moment.
 * Calls on the register, utility, output and memory suites pass through Answer, which logs them
 * and can swap in a failure set with FailFunction. Problems lists the handles, locks and suites
 * left over.
 */
#include "host/ae_output_host.h"

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "cf/cf_path.h"
#include "host/live_stack.h"
#include "host/param_store.h"

namespace host {

namespace {

using Live = LiveStack<AeOutputHost>;

// Each of these strings serves twice: as the name the broker registers the suite under and as the
// suite name in the log entries.
constexpr const char* kRegister = "AEGP Register Suite";
constexpr const char* kUtility = "AEGP Utility Suite";
constexpr const char* kIOOut = "AEGP IO Out Suite";
constexpr const char* kMemory = "AEGP Memory Suite";
constexpr const char* kANSI = "PF ANSI Suite";

std::string Hex(const void* p) {
  char text[32];
  std::snprintf(text, sizeof text, "%p", p);
  return text;
}

}  // namespace

// 16.16 fixed point, rounded to nearest: 25/1 gives 1638400, and 30000/1001 gives 1964116 (from
// 1964115.88).
A_Fixed AeOutputSettings::Fps() const {
  return A_Fixed(std::llround(double(rateNumerator) * 65536.0 / double(rateDenominator)));
}

// The tables hold plain function pointers with no object argument, which is why the host also has
// to be pushed on the live stack. That happens last, once the tables are filled and registered.
AeOutputHost::AeOutputHost() {
  registerSuite_.AEGP_RegisterDeathHook = &RegisterDeathHook;
  registerSuite_.AEGP_RegisterIO = &RegisterIO;
  utilitySuite_.AEGP_RegisterWithAEGP = &RegisterWithAEGP;
  ioOutSuite_.AEGP_GetOutSpecOptionsHandle = &GetOptionsHandle;
  ioOutSuite_.AEGP_SetOutSpecOptionsHandle = &SetOptionsHandle;
  ioOutSuite_.AEGP_GetOutSpecFilePath = &GetFilePath;
  ioOutSuite_.AEGP_GetOutSpecFPS = &GetFPS;
  ioOutSuite_.AEGP_GetOutSpecDepth = &GetDepth;
  ioOutSuite_.AEGP_GetOutSpecInterlaceLabel = &GetInterlaceLabel;
  ioOutSuite_.AEGP_GetOutSpecDuration = &GetDuration;
  ioOutSuite_.AEGP_GetOutSpecDimensions = &GetDimensions;
  ioOutSuite_.AEGP_GetOutSpecHSF = &GetHSF;
  ioOutSuite_.AEGP_GetOutSpecSoundRate = &GetSoundRate;
  ioOutSuite_.AEGP_GetOutSpecSoundEncoding = &GetSoundEncoding;
  ioOutSuite_.AEGP_GetOutSpecSoundSampleSize = &GetSoundSampleSize;
  ioOutSuite_.AEGP_GetOutSpecSoundChannels = &GetSoundChannels;
  memorySuite_.AEGP_NewMemHandle = &NewMemHandle;
  memorySuite_.AEGP_FreeMemHandle = &FreeMemHandle;
  memorySuite_.AEGP_LockMemHandle = &LockMemHandle;
  memorySuite_.AEGP_UnlockMemHandle = &UnlockMemHandle;
  memorySuite_.AEGP_GetMemHandleSize = &GetMemHandleSize;
  memorySuite_.AEGP_ResizeMemHandle = &ResizeMemHandle;
  ansiSuite_.sprintf = &Sprintf;
  ansiSuite_.strcpy = &Strcpy;
  broker_.Register(kRegister, kAEGPRegisterSuiteVersion6, &registerSuite_);
  broker_.Register(kUtility, kAEGPUtilitySuiteVersion10, &utilitySuite_);
  broker_.Register(kIOOut, kAEGPIOOutSuiteVersion7, &ioOutSuite_);
  broker_.Register(kMemory, kAEGPMemorySuiteVersion1, &memorySuite_);
  broker_.Register(kANSI, kPFANSISuiteVersion1, &ansiSuite_);
  Live::Push(this);
}

// Takes the host off the live stack so that the static suite functions no longer reach it through
// Current() once it is gone.
AeOutputHost::~AeOutputHost() { Live::Remove(this); }

AeOutputHost* AeOutputHost::Current() { return Live::Current(); }

// Logs the call with its final result and returns that result. A failure set for this function
// name replaces whatever the caller passed in, even an argument error, so callers must act on the
// returned value and do their work only on A_Err_NONE.
A_Err AeOutputHost::Answer(const char* suite, const char* function, std::string detail,
                           A_Err result) {
  A_Err failure;
  if (Failing(function, &failure)) result = failure;
  log_.Add(suite, function, std::move(detail), result);
  return result;
}

bool AeOutputHost::Failing(const char* function, A_Err* error) const {
  auto it = failing_.find(function);
  if (it == failing_.end()) return false;
  *error = it->second;
  return true;
}

// The name must match the one the suite function passes to Answer, such as "AEGP_RegisterIO".
// sprintf, strcpy and msg_func write to the log directly and so cannot be made to fail this way.
// Storing no A_Err_NONE entries means that an injected result is a real error.
void AeOutputHost::FailFunction(const std::string& function, A_Err error) {
  if (error == A_Err_NONE) {
    failing_.erase(function);
  } else {
    failing_[function] = error;
  }
}

// Modules are held by pointer, so the returned address stays valid when later calls grow the list.
// Entry ids and the ids from RegisterWithAEGP come from the same counter, which keeps them
// distinct.
AeModule* AeOutputHost::CallEntry(AEGP_PluginInitFuncPrototype entry, const std::string& name) {
  modules_.push_back(std::make_unique<AeModule>());
  AeModule* m = modules_.back().get();
  m->entryName = name;
  m->entryId = nextId_++;
  // Registrations look at entering_ to find their module, so it must be set before the entry runs
  // and cleared straight after. A registration made later is then refused.
  entering_ = m;
  AEGP_GlobalRefcon global = nullptr;
  m->entryResult = entry ? entry(BasicSuite(), 10, 0, m->entryId, &global) : A_Err_GENERIC;
  entering_ = nullptr;
  return m;
}

// Runs the hooks module by module in the order they were registered. A failing hook does not stop
// the rest; the first error is the one returned.
A_Err AeOutputHost::CallDeathHooks() {
  A_Err first = A_Err_NONE;
  for (auto& m : modules_) {
    for (auto& [hook, refcon] : m->deathHooks) {
      const A_Err r = hook ? hook(nullptr, refcon) : A_Err_NONE;
      if (r != A_Err_NONE && first == A_Err_NONE) first = r;
    }
  }
  return first;
}

AEIO_BasicData AeOutputHost::BasicData(const AeModule& module) const {
  AEIO_BasicData d{};
  // The cast is needed because this method is const while the broker's BasicSuite() is not.
  d.pica_basicP = const_cast<SuiteBroker&>(broker_).BasicSuite();
  // A registeredId of 0 counts as not registered, and the id given to the entry is used instead.
  d.aegp_plug_id = module.registeredId ? module.registeredId : module.entryId;
  d.msg_func = &Message;
  d.aegp_refconPV = module.refcon;
  return d;
}

AEIO_OutSpecH AeOutputHost::NewOutput(const AeOutputSettings& settings) {
  auto output = std::make_unique<Output>();
  output->settings = settings;
  // The handle is the address of the Output, taken before the move empties `output`. Moving the
  // unique_ptr leaves the object where it is, so the address stays right.
  auto handle = reinterpret_cast<AEIO_OutSpecH>(output.get());
  outputs_[handle] = std::move(output);
  return handle;
}

// The handle is only compared as a map key and not followed, so an unknown one gives null instead
// of a stray read.
AeOutputHost::Output* AeOutputHost::FindOutput(AEIO_OutSpecH output) {
  auto it = outputs_.find(output);
  return it == outputs_.end() ? nullptr : it->second.get();
}

// Meant for a handle from NewOutput. With an unknown handle, the caller gets one static object
// shared by such calls, and writes to it reach no output.
AeOutputSettings& AeOutputHost::Settings(AEIO_OutSpecH output) {
  static AeOutputSettings none;
  Output* o = FindOutput(output);
  return o ? o->settings : none;
}

AEGP_MemHandle AeOutputHost::Options(AEIO_OutSpecH output) const {
  auto it = outputs_.find(output);
  return it == outputs_.end() ? nullptr : it->second->options;
}

// The handle being replaced is not freed here. Unless someone frees it, Problems will report it,
// because it no longer belongs to an output.
void AeOutputHost::SetOptions(AEIO_OutSpecH output, AEGP_MemHandle options) {
  if (Output* o = FindOutput(output)) o->options = options;
}

// A non-empty frame path takes the place of the settings' path in GetFilePath; setting it to an
// empty string brings the settings' path back.
void AeOutputHost::SetFramePath(AEIO_OutSpecH output, const std::string& path) {
  if (Output* o = FindOutput(output)) o->framePath = path;
}

std::vector<std::string> AeOutputHost::Problems() const {
  std::vector<std::string> out;
  // Options still attached to an output are expected to be alive, so they are exempt from the
  // "never freed" check. They are still reported if left locked.
  std::set<AEGP_MemHandle> kept;
  for (const auto& [h, o] : outputs_) {
    if (o->options) kept.insert(o->options);
  }
  for (AEGP_MemHandle h : memory_.Live()) {
    // Find cannot give null here, since the handle was just listed by Live.
    const AeMemBlock* b = memory_.Find(h);
    if (b->locks > 0) out.push_back("memory handle \"" + b->what + "\" left locked");
    if (!kept.count(h)) out.push_back("memory handle \"" + b->what + "\" never freed");
  }
  if (memory_.BadCalls()) {
    out.push_back(std::to_string(memory_.BadCalls()) + " memory calls with a bad handle");
  }
  if (broker_.OutstandingTotal()) {
    out.push_back(std::to_string(broker_.OutstandingTotal()) + " suites not released");
  }
  if (broker_.UnbalancedReleases()) {
    out.push_back(std::to_string(broker_.UnbalancedReleases()) + " releases of suites not held");
  }
  return out;
}

// ---- Register and utility suites ----------------------------------------------------

A_Err AeOutputHost::RegisterDeathHook(AEGP_PluginID id, AEGP_DeathHook hook,
                                      AEGP_DeathRefcon refcon) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  A_Err r = hook ? A_Err_NONE : A_Err_PARAMETER;
  AeModule* m = self->entering_;
  if (!m) r = A_Err_GENERIC;  // only while the plug-in's entry runs
  r = self->Answer(kRegister, "AEGP_RegisterDeathHook",
                   "id=" + std::to_string(id) + " refcon=" + Hex(refcon), r);
  // m is not null here: without a module r was already an error, and Answer can replace an error
  // only with another error.
  if (r == A_Err_NONE) m->deathHooks.emplace_back(hook, refcon);
  return r;
}

A_Err AeOutputHost::RegisterIO(AEGP_PluginID id, AEGP_IORefcon refcon, const AEIO_ModuleInfo* info,
                               const AEIO_FunctionBlock* block) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  A_Err r = info && block ? A_Err_NONE : A_Err_PARAMETER;
  AeModule* m = self->entering_;
  if (!m) r = A_Err_GENERIC;
  std::string detail = "id=" + std::to_string(id);
  // The name is measured with a limit, so one that fills the whole array without a terminator is
  // not read past its end.
  if (info)
    detail += " name=\"" + std::string(info->name, strnlen(info->name, sizeof info->name)) + "\"";
  r = self->Answer(kRegister, "AEGP_RegisterIO", detail, r);
  if (r == A_Err_NONE) {
    m->hasIO = true;
    m->ioPluginId = id;
    m->refcon = refcon;
    // The info and the callback block are copied, so the plug-in's own structures need not outlive
    // the call. A second registration in the same entry overwrites the first.
    m->info = *info;
    m->callbacks = *block;
  }
  return r;
}

A_Err AeOutputHost::RegisterWithAEGP(AEGP_GlobalRefcon, const A_char* name, AEGP_PluginID* id) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  AeModule* m = self->entering_;
  A_Err r = name && id ? A_Err_NONE : A_Err_PARAMETER;
  if (!m) r = A_Err_GENERIC;
  r = self->Answer(kUtility, "AEGP_RegisterWithAEGP",
                   std::string("name=\"") + (name ? name : "") + "\"", r);
  if (r == A_Err_NONE) {
    m->registeredName = name;
    // The module now has two ids: the one its entry was called with and this one, which BasicData
    // prefers.
    m->registeredId = self->nextId_++;
    *id = m->registeredId;
  }
  return r;
}

// ---- IO out suite ------------------------------------------------------------------

#define QOR_AE_OUTPUT(function)       \
  AeOutputHost* self = Current();     \
  if (!self) return A_Err_GENERIC;    \
  Output* o = self->FindOutput(outH); \
  if (!o) return self->Answer(kIOOut, function, "bad output", A_Err_PARAMETER)

// The macro relies on the parameter being called outH and leaves `self` and `o` for the lines
// after it. An unknown output is logged as "bad output" and answered with a parameter error,
// subject to an injected failure.
A_Err AeOutputHost::GetOptionsHandle(AEIO_OutSpecH outH, void** options) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecOptionsHandle");
  if (!options) return self->Answer(kIOOut, "AEGP_GetOutSpecOptionsHandle", "", A_Err_PARAMETER);
  // When a failure is injected, the result is set to null, whereas the other output getters leave
  // their out-parameters untouched on an error.
  const A_Err r = self->Answer(kIOOut, "AEGP_GetOutSpecOptionsHandle", Hex(o->options), A_Err_NONE);
  *options = r == A_Err_NONE ? o->options : nullptr;
  return r;
}

// On success the previous handle goes back to the caller, who then has to see to freeing it, and
// the output keeps the new one. Without a place for the old handle the call is refused and nothing
// changes, so the old handle cannot get lost.
A_Err AeOutputHost::SetOptionsHandle(AEIO_OutSpecH outH, void* options, void** old) {
  QOR_AE_OUTPUT("AEGP_SetOutSpecOptionsHandle");
  const A_Err r =
      self->Answer(kIOOut, "AEGP_SetOutSpecOptionsHandle",
                   Hex(options) + " replaces " + Hex(o->options), old ? 0 : A_Err_PARAMETER);
  if (r != A_Err_NONE) return r;
  *old = o->options;
  o->options = static_cast<AEGP_MemHandle>(options);
  return r;
}

A_Err AeOutputHost::GetFilePath(AEIO_OutSpecH outH, AEGP_MemHandle* path, A_Boolean* reserved) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecFilePath");
  const std::string& posix = o->framePath.empty() ? o->settings.path : o->framePath;
  std::u16string hfs;
  A_Err r = path ? A_Err_NONE : A_Err_PARAMETER;
  // An empty path skips the conversion and is no error: the module gets a two-byte handle holding
  // just the terminator. A path that cannot be converted becomes a parameter error.
  if (r == A_Err_NONE && !posix.empty() && !CfPosixPathToHfs(Utf16FromUtf8(posix), hfs)) {
    r = A_Err_PARAMETER;
  }
  r = self->Answer(kIOOut, "AEGP_GetOutSpecFilePath", Utf8(hfs), r);
  if (r != A_Err_NONE) return r;
  // Zero-terminated UTF-16 in a new handle that the module frees.
  *path = self->memory_.NewWith(0, "output file path", hfs.c_str(), (hfs.size() + 1) * 2);
  if (reserved) *reserved = 0;
  return A_Err_NONE;
}

A_Err AeOutputHost::GetFPS(AEIO_OutSpecH outH, A_Fixed* fps) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecFPS");
  const A_Err r = self->Answer(kIOOut, "AEGP_GetOutSpecFPS", "", fps ? 0 : A_Err_PARAMETER);
  if (r == A_Err_NONE) *fps = o->settings.Fps();
  return r;
}

A_Err AeOutputHost::GetDepth(AEIO_OutSpecH outH, A_short* depth) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecDepth");
  const A_Err r = self->Answer(kIOOut, "AEGP_GetOutSpecDepth", "", depth ? 0 : A_Err_PARAMETER);
  if (r == A_Err_NONE) *depth = o->settings.depth;
  return r;
}

A_Err AeOutputHost::GetInterlaceLabel(AEIO_OutSpecH outH, FIEL_Label* label) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecInterlaceLabel");
  const A_Err r =
      self->Answer(kIOOut, "AEGP_GetOutSpecInterlaceLabel", "", label ? 0 : A_Err_PARAMETER);
  if (r != A_Err_NONE) return r;
  *label = {};
  label->signature = FIEL_Tag;
  label->version = 1;
  // Field type 0 is frame rendered, 2 is interlaced with the lower field first, and other values
  // are interlaced with the upper field first. For type 0 the order is still filled in, as upper
  // first.
  label->type = o->settings.fieldType == 0 ? FIEL_Type_FRAME_RENDERED : FIEL_Type_INTERLACED;
  label->order = o->settings.fieldType == 2 ? FIEL_Order_LOWER_FIRST : FIEL_Order_UPPER_FIRST;
  return r;
}

A_Err AeOutputHost::GetDuration(AEIO_OutSpecH outH, A_Time* duration) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecDuration");
  const A_Err r =
      self->Answer(kIOOut, "AEGP_GetOutSpecDuration", "", duration ? 0 : A_Err_PARAMETER);
  // The rate's numerator becomes the time scale, which keeps the duration exact: 100 frames at
  // 30000/1001 give 100100/30000, about 3.337 seconds.
  if (r == A_Err_NONE) {
    duration->value = A_long(o->settings.frames * o->settings.rateDenominator);
    duration->scale = A_u_long(o->settings.rateNumerator);
  }
  return r;
}

A_Err AeOutputHost::GetDimensions(AEIO_OutSpecH outH, A_long* width, A_long* height) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecDimensions");
  const A_Err r =
      self->Answer(kIOOut, "AEGP_GetOutSpecDimensions", "", width && height ? 0 : A_Err_PARAMETER);
  if (r == A_Err_NONE) *width = o->settings.width, *height = o->settings.height;
  return r;
}

A_Err AeOutputHost::GetHSF(AEIO_OutSpecH outH, A_Ratio* hsf) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecHSF");
  const A_Err r = self->Answer(kIOOut, "AEGP_GetOutSpecHSF", "", hsf ? 0 : A_Err_PARAMETER);
  if (r == A_Err_NONE) *hsf = o->settings.aspect;
  return r;
}

A_Err AeOutputHost::GetSoundRate(AEIO_OutSpecH outH, A_FpLong* rate) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecSoundRate");
  const A_Err r = self->Answer(kIOOut, "AEGP_GetOutSpecSoundRate", "", rate ? 0 : A_Err_PARAMETER);
  // No channels means no sound, so the rate reads as 0 whatever the settings hold. The sample size
  // follows the same rule, but the encoding is reported as signed PCM even then.
  if (r == A_Err_NONE) *rate = o->settings.soundChannels ? o->settings.soundRate : 0.0;
  return r;
}

A_Err AeOutputHost::GetSoundEncoding(AEIO_OutSpecH outH, AEIO_SndEncoding* encoding) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecSoundEncoding");
  const A_Err r =
      self->Answer(kIOOut, "AEGP_GetOutSpecSoundEncoding", "", encoding ? 0 : A_Err_PARAMETER);
  if (r == A_Err_NONE) *encoding = AEIO_E_SIGNED_PCM;
  return r;
}

A_Err AeOutputHost::GetSoundSampleSize(AEIO_OutSpecH outH, AEIO_SndSampleSize* size) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecSoundSampleSize");
  const A_Err r =
      self->Answer(kIOOut, "AEGP_GetOutSpecSoundSampleSize", "", size ? 0 : A_Err_PARAMETER);
  if (r == A_Err_NONE) *size = o->settings.soundChannels ? o->settings.soundSampleSize : 0;
  return r;
}

A_Err AeOutputHost::GetSoundChannels(AEIO_OutSpecH outH, AEIO_SndChannels* channels) {
  QOR_AE_OUTPUT("AEGP_GetOutSpecSoundChannels");
  const A_Err r =
      self->Answer(kIOOut, "AEGP_GetOutSpecSoundChannels", "", channels ? 0 : A_Err_PARAMETER);
  if (r == A_Err_NONE) *channels = o->settings.soundChannels;
  return r;
}

#undef QOR_AE_OUTPUT

// ---- Memory suite ------------------------------------------------------------------

A_Err AeOutputHost::NewMemHandle(AEGP_PluginID id, const A_char* what, A_u_longlong size,
                                 AEGP_MemFlag flags, AEGP_MemHandle* out) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  const std::string name = what ? what : "";
  A_Err r = out ? A_Err_NONE : A_Err_PARAMETER;
  r = self->Answer(kMemory, "AEGP_NewMemHandle",
                   "\"" + name + "\" " + std::to_string(size) + " flags=" + std::to_string(flags),
                   r);
  // An argument error or injected failure leaves *out untouched. If the store itself refuses the
  // size, *out becomes null and the answer is A_Err_ALLOC.
  if (r != A_Err_NONE) return r;
  *out = self->memory_.New(id, name, size, flags);
  return *out ? A_Err_NONE : A_Err_ALLOC;
}

A_Err AeOutputHost::FreeMemHandle(AEGP_MemHandle h) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  // The name is looked up with Find, which does not count bad handles, so a dead handle is counted
  // once, by Free. It is copied before the block and its name are destroyed.
  const AeMemBlock* b = self->memory_.Find(h);
  const std::string name = b ? b->what : "?";
  A_Err r = self->Answer(kMemory, "AEGP_FreeMemHandle", "\"" + name + "\"", A_Err_NONE);
  // An injected failure skips the free, so the block stays live. The log entry is already written
  // by now, so a refusal from the store shows in the returned error and not in the log.
  if (r == A_Err_NONE && !self->memory_.Free(h)) r = A_Err_PARAMETER;
  return r;
}

A_Err AeOutputHost::LockMemHandle(AEGP_MemHandle h, void** ptr) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  const AeMemBlock* b = self->memory_.Find(h);
  A_Err r = self->Answer(kMemory, "AEGP_LockMemHandle", "\"" + (b ? b->what : "?") + "\"",
                         ptr ? 0 : A_Err_PARAMETER);
  if (r != A_Err_NONE) return r;
  *ptr = self->memory_.Lock(h);
  // Even a block of no bytes locks to a non-null pointer, so null here means the handle was not
  // live.
  return *ptr ? A_Err_NONE : A_Err_PARAMETER;
}

A_Err AeOutputHost::UnlockMemHandle(AEGP_MemHandle h) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  const AeMemBlock* b = self->memory_.Find(h);
  A_Err r =
      self->Answer(kMemory, "AEGP_UnlockMemHandle", "\"" + (b ? b->what : "?") + "\"", A_Err_NONE);
  // The store refuses a dead handle or a block with no lock held, and counts either as a bad call.
  if (r == A_Err_NONE && !self->memory_.Unlock(h)) r = A_Err_PARAMETER;
  return r;
}

A_Err AeOutputHost::GetMemHandleSize(AEGP_MemHandle h, A_u_longlong* size) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  A_Err r = self->Answer(kMemory, "AEGP_GetMemHandleSize", "", size ? 0 : A_Err_PARAMETER);
  // Size looks the block up with Find, so a dead handle gives an error here without adding to the
  // bad-call count that Problems reports.
  if (r == A_Err_NONE && !self->memory_.Size(h, size)) r = A_Err_PARAMETER;
  return r;
}

A_Err AeOutputHost::ResizeMemHandle(const A_char*, A_u_longlong size, AEGP_MemHandle h) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  A_Err r = self->Answer(kMemory, "AEGP_ResizeMemHandle", std::to_string(size), A_Err_NONE);
  // A dead handle, a locked block and a size above the store's limit all come back as the same
  // parameter error.
  if (r == A_Err_NONE && !self->memory_.Resize(h, size)) r = A_Err_PARAMETER;
  return r;
}

// ---- Text suite and messages ------------------------------------------------------

A_long AeOutputHost::Sprintf(A_char* buffer, const A_char* format, ...) {
  // The log gets the format string, not the finished text. Without a current host the call still
  // formats, just unlogged.
  if (AeOutputHost* self = Current()) self->log_.Add(kANSI, "sprintf", format ? format : "", 0);
  if (!buffer || !format) return -1;
  va_list args;
  va_start(args, format);
  const int n = std::vsprintf(buffer, format, args);
  va_end(args);
  return n;
}

A_char* AeOutputHost::Strcpy(A_char* dest, const A_char* src) {
  if (AeOutputHost* self = Current()) self->log_.Add(kANSI, "strcpy", src ? src : "", 0);
  // With either pointer null nothing is copied and dest comes back as given.
  if (!dest || !src) return dest;
  return std::strcpy(dest, src);
}

// Stand-alone callback that BasicData hands to the module. Each message is kept twice, in the
// message list with its level and in the log in call order with the suite calls; null text is
// recorded as empty.
A_Err AeOutputHost::Message(A_long level, const A_char* text) {
  AeOutputHost* self = Current();
  if (!self) return A_Err_GENERIC;
  self->messages_.emplace_back(level, text ? text : "");
  self->log_.Add("message", "msg_func", std::to_string(level) + " " + (text ? text : ""), 0);
  return A_Err_NONE;
}

}  // namespace host

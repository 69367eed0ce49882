// The stand-in compositing host as its file-output modules see it: the
// basic suite handed to each plug-in entry, the register, utility, IO out,
// memory and text suites, the message function of every callback's basic
// data, and the outputs of a render queue (each with its settings, its
// output path and the options handle its module keeps there). It records
// what each module registered and every suite call in its call log; hooks
// let tests make any suite function fail.
//
// The suite calls carry no context: the most recently constructed live
// host answers them. Single-threaded, like the host's calls.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "hostsdk/ae_io.h"
#include "hostsdk/ae_suites.h"
#include "host/ae_memory_store.h"
#include "host/call_log.h"
#include "host/suite_broker.h"

namespace host {

// What the user chose for one output: the render settings and the output
// file. Paths are POSIX and UTF-8 here; the module is handed them in the
// host's own style.
struct AeOutputSettings {
  std::string path;
  int32_t width = 64;
  int32_t height = 48;
  int64_t rateNumerator = 30000;  // frames per second = numerator / denominator
  int64_t rateDenominator = 1001;
  int64_t frames = 3;
  int16_t depth = 32;         // bits per pixel: 24, 32, 48, 64, 96 or 128
  int32_t rowAlignment = 16;  // the frames' rows are padded to a multiple of it
  int32_t fieldType = 0;      // 0 progressive, 1 upper field first, 2 lower field first
  A_Ratio aspect{1, 1};       // pixel aspect
  double soundRate = 48000;
  int16_t soundChannels = 2;    // 0: no sound
  int32_t soundSampleSize = 2;  // bytes per sample

  A_Fixed Fps() const;
};

// A module as it registered itself from its entry.
struct AeModule {
  std::string entryName;
  AEGP_PluginID entryId = 0;  // the identifier handed to the entry
  A_Err entryResult = 0;
  // From the utility suite.
  std::string registeredName;
  AEGP_PluginID registeredId = 0;
  // From the register suite.
  bool hasIO = false;
  AEGP_PluginID ioPluginId = 0;
  AEGP_IORefcon refcon = nullptr;
  AEIO_ModuleInfo info{};
  AEIO_FunctionBlock callbacks{};
  std::vector<std::pair<AEGP_DeathHook, AEGP_DeathRefcon>> deathHooks;

  bool WritesOneFilePerFrame() const { return (info.flags & AEIO_MFlag_STILL) != 0; }
};

class AeOutputHost {
 public:
  AeOutputHost();
  ~AeOutputHost();
  AeOutputHost(const AeOutputHost&) = delete;
  AeOutputHost& operator=(const AeOutputHost&) = delete;

  SuiteBroker& Broker() { return broker_; }
  CallLog& Log() { return log_; }
  AeMemoryStore& Memory() { return memory_; }
  const SPBasicSuite* BasicSuite() { return broker_.BasicSuite(); }

  // Start-up: calls a plug-in's entry with the basic suite and a new
  // identifier; what it registers lands in the returned module (owned by
  // the host), whatever the entry answers.
  AeModule* CallEntry(AEGP_PluginInitFuncPrototype entry, const std::string& name);
  const std::vector<std::unique_ptr<AeModule>>& Modules() const { return modules_; }
  // Quitting: calls every registered death hook; the first failure.
  A_Err CallDeathHooks();

  // The basic data every callback of a module gets.
  AEIO_BasicData BasicData(const AeModule& module) const;

  // An output of the render queue with these settings and no options yet.
  AEIO_OutSpecH NewOutput(const AeOutputSettings& settings);
  AeOutputSettings& Settings(AEIO_OutSpecH output);
  // The output's options handle (what the module set there), or null.
  AEGP_MemHandle Options(AEIO_OutSpecH output) const;
  // Puts a handle there as a module would have (tests plant records).
  void SetOptions(AEIO_OutSpecH output, AEGP_MemHandle options);
  // The path the module is given while one frame is written (empty: the
  // output's own path).
  void SetFramePath(AEIO_OutSpecH output, const std::string& path);

  // The texts modules sent to the message function, with their levels.
  const std::vector<std::pair<A_long, std::string>>& Messages() const { return messages_; }
  void ClearMessages() { messages_.clear(); }

  // Makes every later call of a suite function (by its name, such as
  // "AEGP_GetOutSpecHSF") answer `error`; 0 lifts it.
  void FailFunction(const std::string& function, A_Err error);

  // Everything a module left behind: memory handles it made or was handed
  // and never freed (the outputs' options excepted), locked handles, bad
  // handle calls, suites not released. Empty when all is well.
  std::vector<std::string> Problems() const;

 private:
  struct Output {
    AeOutputSettings settings;
    std::string framePath;
    AEGP_MemHandle options = nullptr;
  };
  static AeOutputHost* Current();
  Output* FindOutput(AEIO_OutSpecH output);
  // Logs the call and answers the failure a test asked for, else result.
  A_Err Answer(const char* suite, const char* function, std::string detail, A_Err result);
  bool Failing(const char* function, A_Err* error) const;

  // Suite functions.
  static A_Err RegisterDeathHook(AEGP_PluginID id, AEGP_DeathHook hook, AEGP_DeathRefcon refcon);
  static A_Err RegisterIO(AEGP_PluginID id, AEGP_IORefcon refcon, const AEIO_ModuleInfo* info,
                          const AEIO_FunctionBlock* block);
  static A_Err RegisterWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* id);
  static A_Err GetOptionsHandle(AEIO_OutSpecH outH, void** options);
  static A_Err SetOptionsHandle(AEIO_OutSpecH outH, void* options, void** old);
  static A_Err GetFilePath(AEIO_OutSpecH outH, AEGP_MemHandle* path, A_Boolean* reserved);
  static A_Err GetFPS(AEIO_OutSpecH outH, A_Fixed* fps);
  static A_Err GetDepth(AEIO_OutSpecH outH, A_short* depth);
  static A_Err GetInterlaceLabel(AEIO_OutSpecH outH, FIEL_Label* label);
  static A_Err GetDuration(AEIO_OutSpecH outH, A_Time* duration);
  static A_Err GetDimensions(AEIO_OutSpecH outH, A_long* width, A_long* height);
  static A_Err GetHSF(AEIO_OutSpecH outH, A_Ratio* hsf);
  static A_Err GetSoundRate(AEIO_OutSpecH outH, A_FpLong* rate);
  static A_Err GetSoundEncoding(AEIO_OutSpecH outH, AEIO_SndEncoding* encoding);
  static A_Err GetSoundSampleSize(AEIO_OutSpecH outH, AEIO_SndSampleSize* size);
  static A_Err GetSoundChannels(AEIO_OutSpecH outH, AEIO_SndChannels* channels);
  static A_Err NewMemHandle(AEGP_PluginID id, const A_char* what, A_u_longlong size,
                            AEGP_MemFlag flags, AEGP_MemHandle* out);
  static A_Err FreeMemHandle(AEGP_MemHandle h);
  static A_Err LockMemHandle(AEGP_MemHandle h, void** ptr);
  static A_Err UnlockMemHandle(AEGP_MemHandle h);
  static A_Err GetMemHandleSize(AEGP_MemHandle h, A_u_longlong* size);
  static A_Err ResizeMemHandle(const A_char* what, A_u_longlong size, AEGP_MemHandle h);
  static A_long Sprintf(A_char* buffer, const A_char* format, ...);
  static A_char* Strcpy(A_char* dest, const A_char* src);
  static A_Err Message(A_long level, const A_char* text);

  CallLog log_;
  SuiteBroker broker_;
  AeMemoryStore memory_;
  AEGP_RegisterSuite6 registerSuite_{};
  AEGP_UtilitySuite10 utilitySuite_{};
  AEGP_IOOutSuite7 ioOutSuite_{};
  AEGP_MemorySuite1 memorySuite_{};
  PF_ANSICallbacksSuite1 ansiSuite_{};

  std::vector<std::unique_ptr<AeModule>> modules_;
  AeModule* entering_ = nullptr;  // the module whose entry is running
  std::map<AEIO_OutSpecH, std::unique_ptr<Output>> outputs_;
  std::vector<std::pair<A_long, std::string>> messages_;
  std::map<std::string, A_Err> failing_;
  AEGP_PluginID nextId_ = 100;
};

}  // namespace host

// CSweetPea: the set of host suites the player and the frame objects use,
// acquired by name and version through the host's basic suite, held while
// the set is open and released again by Close.
#pragma once

#include <cstdint>

#include "hostsdk/pr_std_parms.h"
#include "hostsdk/pr_suites.h"
#include "hostsdk/sp_basic_suite.h"

// Slot numbers; a slot is also its bit in a SuiteFlag.
enum SuiteType : int32_t {
  kSuiteSegment = 0,
  kSuiteRender = 1,
  kSuiteTime = 2,
  kSuitePPix = 3,
  kSuitePPix2 = 4,
  kSuiteLegacy = 5,
  kSuiteClipRender = 6,
  kSuiteScopeRender = 7,
  kSuitePlayModuleAudio = 8,
  kSuiteAppInfo = 9,
  kSuiteAudio = 10,
  kSuitePPixCreator = 11,
  kSuitePPixCache = 12,
  kSuitePlayModuleDeviceControl = 13,
  kSuitePPixCreator2 = 14,
  kSuiteString = 15,
  kSuiteImageProcessing = 16,
  kSuiteCount = 17,
};

// A set of slot bits; -1 asks for every suite.
using SuiteFlag = int32_t;
inline constexpr SuiteFlag kSuiteFlagAll = -1;

struct SweetPeaSuiteEntry {
  const char* name;
  int32_t version;
};
// The name and version each slot is acquired with, in slot order.
extern const SweetPeaSuiteEntry kSweetPeaSuiteTable[kSuiteCount];

class CSweetPea {
 public:
  CSweetPea();
  virtual ~CSweetPea();
  CSweetPea(const CSweetPea&) = delete;
  CSweetPea& operator=(const CSweetPea&) = delete;

  // Player form: the basic suite comes from the block's utility functions.
  // All or nothing: 0, or -1 with nothing held when a suite is refused (or
  // the block does not lead to a basic suite).
  virtual int Open(pmStdParms* parms, SuiteFlag flags);
  // Exporter form: as the player form.
  virtual int Open(imStdParms* parms, SuiteFlag flags);
  // Basic-suite form: refused suites leave their slots null; always 0.
  virtual int Open(SPBasicSuite* basic, SuiteFlag flags);
  // Releases every held suite by its name and version and forgets the
  // links. 0; a set that holds no link is left as it is.
  virtual int Close();
  // The suite in a slot (0 to kSuiteCount - 1), null when not held.
  virtual const void* QuerySuite(SuiteType slot);

  virtual PrVideoSegmentSuite* SegmentSuite();
  virtual PrPlayModuleRenderSuite* RenderSuite();
  virtual PrTimeSuite* TimeSuite();
  virtual PrPPixSuite* PPixSuite();
  virtual PrPPix2Suite* PPix2Suite();
  virtual PrLegacySuite* LegacySuite();
  virtual PrClipRenderSuite* ClipRenderSuite();
  virtual PrScopeRenderSuite* ScopeRenderSuite();
  virtual PrPlayModuleAudioSuite* PlayModuleAudioSuite();
  virtual PrAppInfoSuite* AppInfoSuite();
  virtual PrAudioSuite* AudioSuite();
  virtual PrPPixCreatorSuite* PPixCreatorSuite();
  virtual PrPPixCacheSuite* PPixCacheSuite();
  virtual PrPlayModuleDeviceControlSuite* PlayModuleDeviceControlSuite();
  virtual PrPPixCreator2Suite* PPixCreator2Suite();
  virtual PrStringSuite* StringSuite();
  virtual PrImageProcessingSuite* ImageProcessingSuite();
  // The basic suite the set was opened through, for a suite outside the
  // set; null before Open.
  SPBasicSuite* LinkedBasicSuite() const;

 private:
  int OpenFromSuites(piSuites* suites, SuiteFlag flags);
  // Acquires the requested slots in slot order; with allOrNothing the first
  // refusal stops it and answers false.
  bool AcquireSet(SPBasicSuite* basic, SuiteFlag flags, bool allOrNothing);

  template <typename Suite>
  Suite* Typed(SuiteType slot) {
    return static_cast<Suite*>(const_cast<void*>(QuerySuite(slot)));
  }

  const void* mSuites[kSuiteCount];
  // The parameter block the set was opened from, kept as the suites record
  // both blocks lead to; or null.
  piSuites* mParmsSuites;
  SPBasicSuite* mBasic;
};

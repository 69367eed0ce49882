/*
 * Acquires host suites by name and version and keeps each pointer in the slot whose number is also
 * its flag bit. The parameter-block forms of Open go through OpenFromSuites and need every
 * requested suite, while the basic-suite form accepts gaps; both fill the slots in AcquireSet.
 * Close walks the same table to release what is held, and the typed accessors only read slots. No
 * lock is taken, so Open and Close must not overlap with other use of the set.
 */
#include "foundation/sweet_pea.h"

// A row's position is its slot number, so the order must follow SuiteType exactly. Two swapped
// rows would still compile, but an accessor would then cast one suite's pointer to another suite's
// type.
const SweetPeaSuiteEntry kSweetPeaSuiteTable[kSuiteCount] = {
    {kPrVideoSegmentSuiteName, kPrVideoSegmentSuiteVersion},
    {kPrPlayModuleRenderSuiteName, kPrPlayModuleRenderSuiteVersion},
    {kPrTimeSuiteName, kPrTimeSuiteVersion},
    {kPrPPixSuiteName, kPrPPixSuiteVersion},
    {kPrPPix2SuiteName, kPrPPix2SuiteVersion},
    {kPrLegacySuiteName, kPrLegacySuiteVersion},
    {kPrClipRenderSuiteName, kPrClipRenderSuiteVersion},
    {kPrScopeRenderSuiteName, kPrScopeRenderSuiteVersion},
    {kPrPlayModuleAudioSuiteName, kPrPlayModuleAudioSuiteVersion},
    {kPrAppInfoSuiteName, kPrAppInfoSuiteVersion},
    {kPrAudioSuiteName, kPrAudioSuiteVersion},
    {kPrPPixCreatorSuiteName, kPrPPixCreatorSuiteVersion},
    {kPrPPixCacheSuiteName, kPrPPixCacheSuiteVersion},
    {kPrPlayModuleDeviceControlSuiteName, kPrPlayModuleDeviceControlSuiteVersion},
    {kPrPPixCreator2SuiteName, kPrPPixCreator2SuiteVersion},
    {kPrStringSuiteName, kPrStringSuiteVersion},
    {kPrImageProcessingSuiteName, kPrImageProcessingSuiteVersion},
};

namespace {

SPBasicSuite* BasicSuiteOf(piSuites* suites) {
  // A null at any link gives null, which OpenFromSuites reports as -1.
  if (!suites || !suites->utilFuncs || !suites->utilFuncs->getSPBasicSuite) return nullptr;
  return suites->utilFuncs->getSPBasicSuite();
}

}  // namespace

CSweetPea::CSweetPea() : mSuites{}, mParmsSuites(nullptr), mBasic(nullptr) {}

// Inside a destructor a subclass's Close is already out of reach, so only this class's release
// runs here.
CSweetPea::~CSweetPea() { CSweetPea::Close(); }

int CSweetPea::Open(pmStdParms* parms, SuiteFlag flags) {
  return OpenFromSuites(parms ? parms->piSuites : nullptr, flags);
}

int CSweetPea::Open(imStdParms* parms, SuiteFlag flags) {
  return OpenFromSuites(parms ? parms->piSuites : nullptr, flags);
}

int CSweetPea::OpenFromSuites(piSuites* suites, SuiteFlag flags) {
  // Opening an open set again would orphan what it holds.
  Close();
  SPBasicSuite* basic = BasicSuiteOf(suites);
  if (!basic) return -1;
  // The link is stored before acquiring because Close finds the basic suite through it. Without
  // it, the Close after a refusal would return early and leave the suites acquired so far
  // unreleased.
  mParmsSuites = suites;
  if (!AcquireSet(basic, flags, true)) {
    Close();
    return -1;
  }
  return 0;
}

// A null basic suite also gives 0, with every slot empty, so callers must test the suites they
// need rather than the result.
int CSweetPea::Open(SPBasicSuite* basic, SuiteFlag flags) {
  Close();
  mBasic = basic;
  if (basic) AcquireSet(basic, flags, false);
  return 0;
}

bool CSweetPea::AcquireSet(SPBasicSuite* basic, SuiteFlag flags, bool allOrNothing) {
  if (!basic->AcquireSuite) return !allOrNothing;
  for (int slot = 0; slot < kSuiteCount; ++slot) {
    // The unsigned cast turns -1 into all bits set, which selects every slot; flags 9 selects
    // slots 0 and 3. Bits from 17 up match no slot and are ignored.
    if (!(static_cast<uint32_t>(flags) & (1u << slot))) continue;
    const void* suite = nullptr;
    const SweetPeaSuiteEntry& entry = kSweetPeaSuiteTable[slot];
    if (basic->AcquireSuite(entry.name, entry.version, &suite) != kSPNoError) {
      if (allOrNothing) return false;
      continue;
    }
    // Written only on success, so a non-null slot stands for one acquisition that Close has to
    // give back.
    mSuites[slot] = suite;
  }
  return true;
}

SPBasicSuite* CSweetPea::LinkedBasicSuite() const {
  // The basic suite is looked up through the block on each call, not cached, so the block's suites
  // record must stay valid until Close has run.
  return mParmsSuites ? BasicSuiteOf(mParmsSuites) : mBasic;
}

int CSweetPea::Close() {
  SPBasicSuite* basic = LinkedBasicSuite();
  if (!basic) return 0;
  for (int slot = 0; slot < kSuiteCount; ++slot) {
    // Skipping empty slots keeps releases paired with acquisitions, including after a partly
    // refused Open.
    if (!mSuites[slot]) continue;
    if (basic->ReleaseSuite) {
      basic->ReleaseSuite(kSweetPeaSuiteTable[slot].name, kSweetPeaSuiteTable[slot].version);
    }
    mSuites[slot] = nullptr;
  }
  mParmsSuites = nullptr;
  mBasic = nullptr;
  return 0;
}

const void* CSweetPea::QuerySuite(SuiteType slot) {
  // The range check comes before the array access; kSuiteCount itself, 17, is already outside.
  if (slot < 0 || slot >= kSuiteCount) return nullptr;
  return mSuites[slot];
}

// This and the accessors below give null for a slot not held. The cast is unchecked and relies on
// the slot's table row naming the same suite type.
PrVideoSegmentSuite* CSweetPea::SegmentSuite() { return Typed<PrVideoSegmentSuite>(kSuiteSegment); }
PrPlayModuleRenderSuite* CSweetPea::RenderSuite() {
  return Typed<PrPlayModuleRenderSuite>(kSuiteRender);
}
PrTimeSuite* CSweetPea::TimeSuite() { return Typed<PrTimeSuite>(kSuiteTime); }
PrPPixSuite* CSweetPea::PPixSuite() { return Typed<PrPPixSuite>(kSuitePPix); }
PrPPix2Suite* CSweetPea::PPix2Suite() { return Typed<PrPPix2Suite>(kSuitePPix2); }
PrLegacySuite* CSweetPea::LegacySuite() { return Typed<PrLegacySuite>(kSuiteLegacy); }
// clang-format off
PrClipRenderSuite* CSweetPea::ClipRenderSuite() { return Typed<PrClipRenderSuite>(kSuiteClipRender); }
PrScopeRenderSuite* CSweetPea::ScopeRenderSuite() { return Typed<PrScopeRenderSuite>(kSuiteScopeRender); }
// clang-format on
PrPlayModuleAudioSuite* CSweetPea::PlayModuleAudioSuite() {
  return Typed<PrPlayModuleAudioSuite>(kSuitePlayModuleAudio);
}
PrAppInfoSuite* CSweetPea::AppInfoSuite() { return Typed<PrAppInfoSuite>(kSuiteAppInfo); }
PrAudioSuite* CSweetPea::AudioSuite() { return Typed<PrAudioSuite>(kSuiteAudio); }
PrPPixCreatorSuite* CSweetPea::PPixCreatorSuite() {
  return Typed<PrPPixCreatorSuite>(kSuitePPixCreator);
}
PrPPixCacheSuite* CSweetPea::PPixCacheSuite() { return Typed<PrPPixCacheSuite>(kSuitePPixCache); }
PrPlayModuleDeviceControlSuite* CSweetPea::PlayModuleDeviceControlSuite() {
  return Typed<PrPlayModuleDeviceControlSuite>(kSuitePlayModuleDeviceControl);
}
PrPPixCreator2Suite* CSweetPea::PPixCreator2Suite() {
  return Typed<PrPPixCreator2Suite>(kSuitePPixCreator2);
}
PrStringSuite* CSweetPea::StringSuite() { return Typed<PrStringSuite>(kSuiteString); }
PrImageProcessingSuite* CSweetPea::ImageProcessingSuite() {
  return Typed<PrImageProcessingSuite>(kSuiteImageProcessing);
}

// What the build of the entry sources is (see rec_entry.h), and the helpers
// its handlers share.
#pragma once

#include <cstdint>
#include <string>

#include "hostsdk/pr_recorder.h"
#include "recorder/pn_pro_capture.h"

#ifndef QOR_RECORDER_SEQUENCE
#error "QOR_RECORDER_SEQUENCE chooses the recorder build"
#endif

#if QOR_RECORDER_SEQUENCE
#define QOR_REC_NS rec_seq
#else
#define QOR_REC_NS rec_mov
#endif

namespace QOR_REC_NS {

inline constexpr bool kSequence = QOR_RECORDER_SEQUENCE != 0;
inline constexpr PnRecorderBuild kBuild = kSequence ? PnRecorderBuild::kSequence
                                                    : PnRecorderBuild::kMovie;

int32_t RecEntry(int32_t selector, rmStdParms* stdParms, void* instance, void* record);

// Selectors of the capture itself (rec_capture.cpp).
int32_t RecPrepRecord8(rmStdParms* stdParms, PnPProCapture* recorder, recCapParmsRec8* parms);
int32_t RecStartRecord(PnPProCapture* recorder, recStartRec* start);
int32_t RecServiceRecord(PnPProCapture* recorder);
int32_t RecStopRecord(PnPProCapture* recorder);

// Shared by the handlers.
// Shows a failure's text through the host's error suite, followed by the
// words of its cause when there are any: rmLastErrorSet, or
// rmVideoRecordError when no error suite is held.
int32_t ReportFailure(PnPProCapture& recorder, int32_t code, const std::string& why = "");
// The same with words of the recorder's own.
int32_t ReportFailureText(PnPProCapture& recorder, const std::string& text);
// Ends a capture: display thread suspended, engine stopped, display thread
// stopped, colour table freed, logo drawn, not prepared.
void StopRecording(PnPProCapture& recorder, PnPyraCapture& engine);

}  // namespace QOR_REC_NS

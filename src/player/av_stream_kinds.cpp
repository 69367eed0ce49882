// The parts of the output stream interface that belong to the player: the
// factory of its kinds and the queries that read the settings record.
#include "frame/av_stream.h"
#include "player/av_stream_dummy.h"
#include "player/av_stream_qmx2.h"
#include "player/av_stream_window.h"
#include "player/seg_prefs.h"

CAvStream* CAvStream::Factory(AvStreamType type) {
  CAvStream* stream = nullptr;
  switch (type) {
    case kAvStreamTypeWindow: stream = new CAvStreamWindow(); break;
    case kAvStreamTypeDummy: stream = new CAvStreamDummy(); break;
    case kAvStreamTypeCard: stream = new CAvStreamQmx2(); break;
    default: return nullptr;
  }
  stream->SetAvType(type);
  return stream;
}

int CAvStream::QuerySharedOutput() {
  return mSettings ? mSettings->QueryCard(kCardSharedOutput) : 0;
}

bool CAvStream::QueryIsStereo3d() { return QuerySharedOutput() == kSharedOutputStereo3d; }
bool CAvStream::QueryIsVideoPlusKey() { return QuerySharedOutput() == kSharedOutputVideoPlusKey; }
bool CAvStream::QueryIsDualLink() { return QuerySharedOutput() == kSharedOutputDualLink; }

// CTaskStreamQor: the player's real-time engine. Five worker tasks: a
// video builder and an audio builder render ahead into two queues of play
// records, an output feeder hands records to the card stream as fast as
// the card has room, a monitor drawer shows the last frame sent in the
// host's monitor view, and a cache flusher closes idle media readers. The
// host-facing operations (preroll, play, stop, positioning, still frames)
// run on the host's thread and steer the tasks through shared state.
//
// Where things live: task_stream_qor.cpp the engine's life, its tasks and
// their turns; task_stream_qor_build.cpp how one record is built (picture,
// sound, overlay); task_stream_qor_play.cpp the host-facing operations.
//
// Locks (CTask's critical sections, named by Lock and held by scope): one
// guards both queues, one the monitor hand-off, one the current clip name;
// no two are held together. Operations that touch the queues or reset the
// streams stop the tasks first: Stop waits until every task has seen that
// the engine stopped.
#pragma once

#include <atomic>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "foundation/task.h"
#include "foundation/util_string.h"
#include "frame/util_frame.h"
#include "hostsdk/pr_player.h"
#include "hostsdk/pr_types.h"
#include "player/linked_list.h"

class CAvStream;
class CAvStreamMgr;
class CMediaCache;
class CPlayRec;
class CSegPrefs;
class CSweetPea;
class CTimeline;
class CUtilEvent;
class CUtilTime;

class CTaskStreamQor : public CTask {
 public:
  enum TaskNumber : int {
    kTaskVideo = 0,
    kTaskFeeder = 1,
    kTaskMonitor = 2,
    kTaskAudio = 3,
    kTaskFlusher = 4,
    kTasks = 5,
  };
  enum TaskState : int32_t { kTaskStarting = 0, kTaskIdle = 1, kTaskWorking = 2 };
  // The engine's critical sections, by what each guards.
  enum Lock : int {
    kLockQueues = 0,    // the video and sound queues, their counts, the feeder's hands
    kLockMonitor = 1,   // the monitor slot and its new-frame flag
    kLockClipName = 2,  // the current clip name
    kLockUnread = 3,    // the frames clips could not give, until the host hears of them
    kLocks = 4,
  };

  // What the record builder puts into a record.
  enum BuildFlags : int {
    kBuildAudio = 1,
    kBuildOverlay = 2,
    kBuildTime = 4,
    kBuildFrame = 8,
    kBuildPaused = 16,  // the paused display state, else the playing one
  };
  static constexpr int kBuildVideo = kBuildOverlay | kBuildTime | kBuildFrame;  // 14
  static constexpr int kBuildSound = kBuildAudio | kBuildTime;                  // 5
  static constexpr int kBuildStill = kBuildVideo | kBuildPaused;                // 30

  // The host's sound: what the playmod audio suite is told.
  enum AudioCommand : int { kAudioPrepare = 0, kAudioStop = 1, kAudioPlay = 2, kAudioSpeed = 3 };

  // Layouts of a stream the engine offers the compositor.
  static constexpr int kMaxLayouts = 32;
  // A builder stops at this many records in its queue.
  static constexpr int kQueueLimit = 16;
  // A builder works without pause while its queue holds this many or fewer.
  static constexpr int kQueueLow = 7;
  // Stop waits this long for the tasks to go idle.
  static constexpr int kStopWaitMs = 5000;
  // How long Play waits for the host's deck to say it rolls. The host's
  // thread waits here, so the wait is short: a deck that has not answered
  // by then is played along with anyway.
  static constexpr int kDeviceStartWaitMs = 1000;
  // Preroll polls of the ring and of the queues, each followed by a 10 ms
  // sleep.
  static constexpr int kPrerollPolls = 102;
  static constexpr int kPrerollPollMs = 10;
  // A preroll waits for this many records in each queue.
  static constexpr int kPrerollQueued = 8;
  static constexpr unsigned kIdleReaderMs = 4000;
  // Unread frames the host is told of by name in one play; past them it
  // hears once that there are more.
  static constexpr size_t kUnreadFramesTold = 10;
  // Speeds the engine plays at.
  static constexpr int kMaxSpeed = 5;

  // The four counts of trouble, in this order.
  struct Statistics {
    uint32_t cardDropped;   // the last non-zero dropped count the card reported
    uint32_t repeats;       // frames sent again because the video queue ran dry
    uint32_t missingAudio;  // frames sent without a sound record
    uint32_t lowBandwidth;  // transfers made in low-bandwidth mode
  };

  // One task's record, as the engine inspects it.
  struct TaskView {
    int32_t state;
    PrTime nextTime;
    int64_t count;  // records built, records sent, frames drawn
    uint32_t repeatsSeen;
  };

  CTaskStreamQor();
  ~CTaskStreamQor() override;

  // Keeps the pointers (none owned), makes the media cache and starts the
  // five tasks, each reporting idle before the next starts. 0, or the
  // failure of a task that could not start (nothing is left running).
  virtual long Open(CAvStreamMgr* streams, CSegPrefs* settings, CUtilTime* currentTime,
                    CSweetPea* suites, CTimeline* timeline);
  // Stops, ends the tasks and frees every record and the cache. 0.
  virtual long Close();
  virtual bool QueryIsPlaying();
  // The four statistics, in field order (nothing for null).
  virtual void QueryDroppedFrames(Statistics* out);
  // Scrubbing changes the sound of still frames; with p non-zero their
  // sound is not played at all.
  virtual long EnterScrub(int32_t playId, void* p);
  virtual long LeaveScrub(int32_t playId);
  // The two safe areas the overlay outlines (nothing for null).
  virtual void SetSafe(const pmSafeAreasRec* record);
  // Keeps one of the three display states; other state numbers are ignored.
  virtual long SetDisplayStateProperties(const pmDisplayStateRec* record);
  // The speed as a whole number of frames a frame: rounded half away from
  // zero, within -5..5, and 1 for 0. Tells the host's sound.
  virtual void SetSpeed(float requested, float* accepted);
  virtual long Idle();
  // Stops playing: the tasks idle, the card stopped at the frame on output
  // (which the monitor then shows), the queues emptied, speed 1.
  virtual long Stop(int32_t playId);
  // Starts the prerolled card and the monitor; with the host's deck, after
  // the deck says it rolls (or kDeviceStartWaitMs). 0, or 99 when the deck
  // refuses to start.
  virtual long Play(void* p, int32_t playId, CUtilEvent* event);
  // To a time; shown when redraw is set, else only kept.
  virtual long Goto(const PrTime* position, bool redraw);
  // Shows one frame at the time on the monitor and, with toCard, the card
  // (nothing while playing). The current time becomes the time.
  virtual long GotoCurrentTime(bool unused, const CUtilTime& time, bool toCard);
  // Draws the monitor view again.
  virtual long Update();
  // Gets ready to play the host's span: the card's ring and the queues
  // filled ahead; the speed accepted is written back into the record. 0;
  // 99 when the host's deck refuses; playmod_ErrDriver when the sequence's
  // frame duration is not known.
  virtual long Preroll(pmPlayParms* record, int32_t playId);
  // Shows the frame delta ticks from the current time.
  virtual long Step(const PrTime* delta);
  // Shows a picture of the host's on the card, the monitor or both.
  virtual long PutFrame(const pmPutFrameRec* record);
  // Tells the host what PutFrame takes: 'bgra' at the sequence's size.
  virtual long PutFrameRequest(pmPutFrameRequestRec* record);

  int Entry() override;   // video builder
  int Entry2() override;  // output feeder
  int Entry3() override;  // monitor drawer
  int Entry4() override;  // audio builder
  int Entry5() override;  // cache flusher

  // ---- Inspection (the host's counts and the tests) ----
  TaskView QueryTask(int task);
  // Records waiting in the video and audio queues.
  int QueryVideoQueued();
  int QueryAudioQueued();
  int QuerySpeed() const { return mSpeed; }
  // While playing: whether no task has work to do before the card plays
  // its next frame (each builder's queue full or its span built, the ring
  // as full as the feeder keeps it or nothing left to send, the monitor
  // showing the frame on output). True when not playing. A test steps the card's clock only when
  // this holds.
  bool QuerySettled();
  // The monitor's part: it has drawn the last record sent and the frame
  // on output.
  bool QueryMonitorSettled();
  // A builder's part of it: its queue full, or its span built.
  bool QueryBuilderSettled(int task);
  // The feeder's part of it: whether it has nothing to send before the
  // card's next frame (the ring as full as it keeps it, no picture queued,
  // or a picture waiting for its sound while it may).
  bool QueryFeederSettled();
  CMediaCache* QueryMediaCache() { return mCache; }

 protected:
  // One turn of each task.
  virtual void TurnBuilder(int task, int& sleepMs);
  virtual void TurnFeeder(int& sleepMs);
  virtual void TurnMonitor();
  virtual void TurnFlusher();
  // Fills a record: its time, picture, sound and overlay as the flags say.
  virtual void BuildRecord(CPlayRec* record, CAvStream* stream, PrTime time, int flags,
                           double throttle);
  virtual void BuildFrame(CPlayRec* record, CAvStream* stream, int index, int view, bool paused,
                          double throttle);
  virtual void BuildAudio(CPlayRec* record);
  virtual void BuildOverlay(CPlayRec* record, CAvStream* stream);
  virtual long AudioCmd(int command);

 private:
  struct TaskRecord {
    std::atomic<int32_t> state{kTaskStarting};
    std::atomic<PrTime> nextTime{0};
    std::atomic<int64_t> count{0};
    uint32_t repeatsSeen = 0;
    // Set to 5 at each preroll; nothing reads it.
    int32_t spare = 0;
    // The stop generation this task last saw while idle.
    std::atomic<uint64_t> idleEpoch{0};
  };
  struct DisplayState {
    // The host's record as it came; only the value is read.
    uint8_t bytes[16] = {};
    int32_t value = 0;
  };

  // What the card's ring holds, as QueryAvailableFrames tells it.
  struct Ring {
    unsigned free = 0;
    unsigned dropped = 0;
    unsigned processed = 0;
    unsigned size = 0;
  };

  int RunTask(int task);
  // The feeder's steps. With stop-on-dropped-frames, a play that had
  // trouble stops (true). Whether the frames sent cover the span at the
  // speed (never when looping); the end of the span: the card drains and
  // stops, the monitor is told to show the last frame, and the frame stamp
  // the play ends on. The oldest picture, taken off the video queue with
  // its sound (null while there is none, or while it waits for its sound
  // as it may). Sending it (again while the video queue runs dry).
  bool StopOnTrouble();
  bool SpanSent(int speed);
  unsigned EndSpan(CAvStream* stream, PrTime ticksPerFrame, int speed);
  static Ring QueryRing(CAvStream* stream);
  CPlayRec* TakePicture(const Ring& ring, CPlayRec*& sound);
  void Send(CAvStream* stream, CPlayRec* record, CPlayRec* sound, Ring& ring, unsigned needed,
            int& sleepMs);
  // The host's deck stops, when the engine controls it.
  void StopDeck();
  // Ticks of one frame of the sequence; 0 when the host cannot tell.
  PrTime TicksPerFrame();
  // Whether a time lies past the span in the direction of play.
  bool PastSpan(PrTime time);
  // Whether the video builder has built the whole span (never when looping).
  bool VideoSpanBuilt();
  bool AudioSpanBuilt();
  // The sound record of a transfer (counted from the preroll), taken off
  // the sound queue; the records of earlier transfers, which went out
  // without them, go with it. Null while it is not built. The caller holds
  // kLockQueues.
  CPlayRec* TakeSound(int64_t transfer);
  // The records waiting in a queue, and a new one put at its head.
  int QueryQueued(const LinkedList& queue);
  void PushQueued(LinkedList& queue, CPlayRec* record);
  // The monitor hand-off: the record the feeder sent last replaces the one
  // waiting there (which goes); the monitor takes what waits (null when
  // nothing new came).
  void HandToMonitor(CPlayRec* record);
  CPlayRec* TakeFromMonitor();
  // Waits until every task has seen the engine stopped; false after
  // kStopWaitMs.
  bool WaitForIdleTasks();
  void ClearQueues();
  void ClearMonitorSlot();
  void ClearStatistics();
  // Whether the stream shows a picture of that size, as it is or scaled; a
  // stream without a size of its own (no card, or none) shows any.
  static bool ShowsSize(CAvStream* stream, int width, int height);
  // Brings a picture into the card's layout: a card frame of the stream's
  // size in the frame-buffer format, copied from the picture, replaces it.
  // A picture that cannot be copied so stays as it is.
  void ToCardLayout(CUtilFrameOwner& frame, CAvStream* stream, uint32_t format);
  // Shows a record on the monitor view alone (nothing without one).
  void ShowOnMonitor(CAvStream* gui, CPlayRec* record);
  void SetClipName(const CUtilString& name);
  CUtilString QueryClipName();
  // A clip's frame that could not be read (CCompositor::QueryUnreadFrame),
  // from any thread: kept for the host, once a play.
  void NoteUnreadFrame(const std::string& text);
  // Tells the host, on its own thread, of the frames noted since it last
  // heard: each once a play, through its error suite, the first
  // kUnreadFramesTold of them by name.
  void TellHostOfUnreadFrames();
  // A play starts: frames already told of are told of again.
  void ForgetUnreadFrames();

  CMediaCache* mCache = nullptr;
  CTimeline* mTimeline = nullptr;
  CSweetPea* mSuites = nullptr;
  CSegPrefs* mSettings = nullptr;
  CUtilTime* mCurrentTime = nullptr;
  CAvStreamMgr* mStreams = nullptr;
  std::atomic<bool> mRun{false};
  pmSafeAreasRec mSafe{};
  DisplayState mDisplayStates[3];
  pmPlayParms mPlay{};
  std::atomic<bool> mScrubbing{false};
  std::atomic<bool> mScrubAudioSuppressed{false};
  CUtilString mClipName;
  // Under kLockUnread: the texts noted this play, and those the host has
  // not heard yet.
  std::set<std::string> mUnreadSeen;
  std::vector<std::string> mUnreadToTell;
  LinkedList mVideoQueue;
  LinkedList mAudioQueue;
  CPlayRec* mMonitorSlot = nullptr;
  bool mNewFrame = false;
  // The frame the monitor last drew while playing, and whether a play
  // that ended by itself still has its last frame to show there.
  std::atomic<int64_t> mMonitorShown{-1};
  std::atomic<bool> mMonitorFinal{false};
  // Sound records the feeder has taken off the sound queue since the
  // preroll, used or too late: the number of the record at its tail.
  int64_t mSoundTaken = 0;
  TaskRecord mTasks[kTasks];
  std::atomic<bool> mPlaying{false};
  // A record the feeder has taken off the video queue and not yet handed on.
  std::atomic<bool> mFeederHolding{false};
  std::atomic<uint64_t> mStopEpoch{0};
  std::atomic<uint32_t> mCardDropped{0};
  std::atomic<uint32_t> mRepeats{0};
  std::atomic<uint32_t> mMissingAudio{0};
  std::atomic<uint32_t> mLowBandwidth{0};
  int64_t mAudioBlocks = 0;       // never reset: the sound's cadence runs on
  PrTime mPlayTicksPerFrame = 0;  // of the span prerolled
  int64_t mStartFrame = 0;
  int64_t mEndFrame = 0;
  int64_t mCurrentFrame = 0;
  std::atomic<int> mSpeed{1};
  std::atomic<bool> mDeviceControl{false};
  int32_t mPlayId = 0;
  // The host's clock, from its time suite at Open.
  PrTime mTicksPerSecond = 254016000000;
};

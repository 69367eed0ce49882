// The system-wide result codes. Every layer below the host entries reports
// its outcome as one of these; the capture plug-in turns them into text for
// the user through PnErrText.
//
// Where things live in this layer: result codes and their texts here, and
// the words of the last failure in pn_failure.h; files, paths and aligned
// buffers in pn_file.h; processor count, sleeping, ticks and byte swapping
// in pn_os.h; text between wide characters, UTF-8 and UTF-16 in pn_text.h
// and the wide value string in util_string.h; time code in pn_time_code.h;
// the clip side-car in pn_data_qor.h (its XML in pn_qor_xml.h) and clip
// metadata records in pn_file_metadata.h; threads, locks, queues, events
// and shared times in task.h, util_lock.h, util_queue.h, util_event.h and
// util_time.h; the host suites in sweet_pea.h; the table-driven settings
// dialogs in dialog_base.h (their window side in dialog_impl.h and
// dialog_mac.h, view helpers in view_functions.h); small values in
// util_rect.h and util_color.h; the debug log and timing in debug_log.h
// and perf.h.
//
// Adding a result code: its enumerator below and its row in kPnErrTexts.
#pragma once

#include <cstdint>

using PnErr = int32_t;

enum : PnErr {
  kPnErrSuccess = 0,
  kPnErrInvalidParameter = 1,  // a null argument, an index out of range
  kPnErrParameterNotSupported = 2,
  kPnErrUnknown = 3,
  kPnErrUnsupportedRequest = -1,
  kPnErrFailure = -2,  // generic failure, or not applicable now

  kPnErrCloseHandle = 10000,
  kPnErrUndefinedHandle = 10001,
  kPnErrHandleAlreadyOpen = 10002,
  kPnErrOutOfMemory = 10003,

  kPnErrVideoFormatNotSupported = 100000,
  kPnErrAudioDataNotSupported = 100001,
  kPnErrCreateVideoFile = 100002,
  kPnErrCreateAudioFile = 100003,
  kPnErrCreateFolder = 100004,
  kPnErrOpenVideoFile = 100005,
  kPnErrOpenAudioFile = 100006,
  kPnErrBufferTooSmall = 100007,
  kPnErrUserCancelled = 100008,
  kPnErrWindowsOnly = 100010,
  kPnErrEncodeResolution = 100011,
  kPnErrEncodeFrameRate = 100012,
  kPnErrEncodeFrameType = 100013,
  kPnErrOverlayColorspace = 100014,
  kPnErrAppleHardwareOnly = 100015,

  kPnErrBoardBusy = 200000,
  kPnErrInitCarousel = 200001,
  kPnErrStartCarousel = 200002,
  kPnErrAllocateFifo = 200003,
  kPnErrCannotActivate = 200004,
  kPnErrVtrNotReady = 200005,
  kPnErrNoBoards = 200006,
  kPnErrSetupWindow = 200007,
  kPnErrColorspaceNotSupported = 200008,
  kPnErrNoVideoInput = 200010,
  kPnErrInputMismatch = 200011,
  kPnErrZeroDuration = 200012,
  kPnErrInsertEditSetup = 200013,
  kPnErrOddFrameCount = 200014,
  kPnErrNoEditChannels = 200015,
  kPnErrVtrOffline = 200016,
  kPnErrNoTape = 200017,
  kPnErrVtrLocal = 200018,
  kPnErrRecordInhibit = 200019,
};

struct PnErrTextEntry {
  PnErr code;
  const char* text;
};

// The user-facing text of every code. The spelling of each text is the
// system's own and is kept as users have always seen it.
inline constexpr PnErrTextEntry kPnErrTexts[] = {
    {0, "Success"},
    {1, "Invalid Parameter."},
    {2, "Parameter Not Supported."},
    {3, "Unknown Error: "},
    {10000, "Close Handle Error."},
    {10001, "Undefinged Handle Error."},
    {10002, "Handle Already Open."},
    {10003, "Could Not Allocate Memory."},
    {100000, "Video Format Not Supported."},
    {100001, "Audio Data Not Supported."},
    {100002, "Could not create Video File. Please change clip name."},
    {100003, "Could not create Audio File. Please change clip name."},
    {100004, "Could not create new Folder. Please change clip name."},
    {100005, "Could not open Video File."},
    {100006, "Could not open Audio File."},
    {100007, "Buffer too small."},
    {100008, "User Cancelled."},
    {100010, "Only supported on Adobe Windows products."},
    {100011, "Cannot encode at this resolution."},
    {100012, "Cannot encode at this frame rate."},
    {100013, "Cannot encode at this frame type."},
    {100014, "Unsupported Overlay Colorspace."},
    {100015, "Only supported on Apple hardware."},
    {200000, "Tavi Board is busy."},
    {200001, "Could not initialize carousel. Please re-start Tavi Driver."},
    {200002, "Could not start carousel. Please re-start Tavi Driver."},
    {200003, "Could not allocate fifo. Please free memory and re-try."},
    {200004, "Cannot Activate."},
    {200005, "VTR Not Ready. Please check VTR status and try again."},
    {200006, "No Tavi Boards are detected."},
    {200007, "Failed in creating Tavi SetUp Window."},
    {200008, "This colorspace is not supported."},
    {200010, "No Video Input is detected."},
    {200011, "Video Input does not match Capture Format."},
    {200012, "Duration is 0"},
    {200013, "Error in Setting Up the Insert Edit."},
    {200014, "Error - only an even number of frames can be printed in this mode."},
    {200015, "Error - no edit channels are selected."},
    {200016, "VTR is offline. Please check VTR status and try again."},
    {200017, "No Tape. Please insert tape into VTR and try again."},
    {200018, "VTR is in local mode. Please put VTR in remote mode and try again."},
    {200019, "Tape Error. Tape is in record inhibit mode."},
    {-1, "Unsupported Request."},
};

// The text of a code; codes outside the table read "Unknown Failure.".
constexpr const char* PnErrText(PnErr code) {
  for (const auto& e : kPnErrTexts)
    if (e.code == code) return e.text;
  return "Unknown Failure.";
}

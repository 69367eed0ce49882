// The stand-in host's pictures (PPix): made by the host in any pixel
// format, stored top row first or bottom row first (negative row bytes),
// handed to plug-ins as handles, and disposed of by them. A ledger of every
// picture catches leaks, double disposal and disposal of handles the host
// never made. Serves the PPix, PPix 2 and image-processing suites.
//
// Like the broker, the suite calls carry no context: the most recently
// constructed live store answers them. Calls may come from any thread.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "hostsdk/pr_suites.h"
#include "hostsdk/pr_types.h"

namespace host {

class CallLog;
class SuiteBroker;

enum class RowOrder {
  kFormatDefault,  // as the host keeps the format (see host_pixel_formats.h)
  kTopDown,
  kBottomUp,  // negative row bytes
};

struct PictureOptions {
  RowOrder order = RowOrder::kFormatDefault;
  // Bytes per row of the first plane; 0 takes the format's own. Required
  // for a format the host does not know.
  int32_t rowBytes = 0;
  // Padding added to the format's own row bytes.
  int32_t extraRowBytes = 0;
  uint32_t aspectNumerator = 1;
  uint32_t aspectDenominator = 1;
  // Memory of the caller's, BytesFor() bytes, that the picture shows
  // instead of a buffer of the store's (a host's cache of rendered frames);
  // the caller keeps it until the picture is disposed.
  uint8_t* pixels = nullptr;
};

struct PictureInfo {
  int32_t width = 0;
  int32_t height = 0;
  PrPixelFormat format = 0;
  int32_t rowBytes = 0;  // as reported: negative for bottom-up pictures
  uint32_t aspectNumerator = 1;
  uint32_t aspectDenominator = 1;
};

class PictureStore {
 public:
  explicit PictureStore(CallLog* log = nullptr);
  ~PictureStore();
  PictureStore(const PictureStore&) = delete;
  PictureStore& operator=(const PictureStore&) = delete;

  // Offers "Premiere PPix Suite" 1, "Premiere PPix 2 Suite" 2 and
  // "Premiere Image Processing Suite" 1.
  void RegisterSuites(SuiteBroker& broker);
  const PrPPixSuite* PPixSuite() const { return &ppix_; }
  const PrPPix2Suite* PPix2Suite() const { return &ppix2_; }
  const PrImageProcessingSuite* ImageProcessingSuite() const { return &imageProcessing_; }

  // A new picture; null for a non-positive size or an unknown format
  // without explicit row bytes. Its buffer comes from the store's spares
  // when one of its size is free (holding what it held: the host draws
  // every picture it hands out), else it is new and zero-filled; either
  // way a picture of every frame costs no freshly mapped memory once the
  // spares are filled.
  PPixHand Create(int32_t width, int32_t height, PrPixelFormat format,
                  const PictureOptions& options = {});
  // The bytes of the buffer Create makes for such a picture; 0 when it
  // makes none.
  static int64_t BytesFor(int32_t width, int32_t height, PrPixelFormat format,
                          const PictureOptions& options = {});
  // As the PPix suite's dispose: 0, or kPrSuiteErrorInvalidParms for a
  // handle that is disposed already or was never made here (both counted).
  PrSuiteError Dispose(PPixHand picture);

  // Host-side access; null or false for an unknown or disposed picture.
  bool Info(PPixHand picture, PictureInfo* info) const;
  uint8_t* TopRow(PPixHand picture) const;
  // Plane 0 (luma or packed pixels), 1 and 2 (yv12: V, U): top row and step.
  uint8_t* Plane(PPixHand picture, int plane, int32_t* rowBytes) const;

  // Row order the host keeps for a format, and overriding it.
  bool IsTopDown(PrPixelFormat format) const;
  void SetTopDown(PrPixelFormat format, bool topDown);

  // The ledger.
  int Created() const;
  int Live() const;
  int DoubleDisposals() const;
  int ForeignDisposals() const;
  // One line per live picture and per bad disposal; empty when all is well.
  std::vector<std::string> Problems() const;

 private:
  struct Entry;
  Entry* Find(PPixHand picture) const;  // live or disposed; caller holds mutex_
  Entry* Live(PPixHand picture) const;

  static PictureStore* Current();
  static PrSuiteError SuiteDispose(PPixHand picture);
  static PrSuiteError SuiteGetPixels(PPixHand picture, PrPPixBufferAccess access, char** pixels);
  static PrSuiteError SuiteGetBounds(PPixHand picture, Rect* bounds);
  static PrSuiteError SuiteGetRowBytes(PPixHand picture, int32_t* rowBytes);
  static PrSuiteError SuiteGetPixelAspectRatio(PPixHand picture, uint32_t* numerator,
                                               uint32_t* denominator);
  static PrSuiteError SuiteGetPixelFormat(PPixHand picture, PrPixelFormat* format);
  static PrSuiteError SuiteGetSize(PPixHand picture, size_t* size);
  static PrSuiteError SuiteGetYUV420PlanarBuffers(PPixHand picture, PrPPixBufferAccess access,
                                                  char** plane0, uint32_t* rowBytes0, char** plane1,
                                                  uint32_t* rowBytes1, char** plane2,
                                                  uint32_t* rowBytes2);
  static PrSuiteError SuiteGetRowBytesForFormat(PrPixelFormat format, int32_t width,
                                                int32_t* rowBytes);
  static PrSuiteError SuiteCopyPicture(PPixHand source, PPixHand destination);
  static PrSuiteError SuiteIsPixelFormatTopDown(PrPixelFormat format, int32_t* topDown);
  void Log(const char* suite, const char* function, std::string detail, PrSuiteError result);

  CallLog* log_;
  PrPPixSuite ppix_{};
  PrPPix2Suite ppix2_{};
  PrImageProcessingSuite imageProcessing_{};
  mutable std::mutex mutex_;
  std::vector<std::unique_ptr<Entry>> entries_;
  // Buffers of disposed pictures, for the next pictures of their size;
  // kept poisoned under AddressSanitizer, so a plug-in that reads a
  // picture after disposing of it is still caught.
  std::vector<std::pair<int64_t, std::unique_ptr<uint8_t[]>>> spares_;
  std::map<PPixHand, Entry*> byHandle_;
  std::map<PrPixelFormat, bool> topDown_;
  int live_ = 0;
  int doubleDisposals_ = 0;
  int foreignDisposals_ = 0;
  std::vector<std::string> badDisposals_;
};

}  // namespace host

// Run-time binding of the optional CineForm codec libraries.
//
// The movie reader decodes CineForm clips through this object when the
// decoder library is installed; without it only those clips fail to open.
// Every operation answers true when the library's function answered 0, and
// false when it answered anything else, could not be bound, or belongs to
// the other kind of library.
#pragma once

#include "cineform/cfhd_interface.h"
#include "frame/util_dynamic.h"

// The library kind to open: 0 and 1 the encoder, 2 and 3 the decoder.
enum CineformPluginType : int32_t {
  kCineformEncoder = 0,
  kCineformEncoderAlt = 1,
  kCineformDecoder = 2,
  kCineformDecoderAlt = 3,
};

// Indices into the function-name table.
enum CineformFunc : int {
  kCFHD_OpenDecoder,
  kCFHD_CloseDecoder,
  kCFHD_OpenEncoder,
  kCFHD_CloseEncoder,
  kCFHD_GetOutputFormats,
  kCFHD_PrepareToDecode,
  kCFHD_DecodeSample,
  kCFHD_SetActiveMetadata,
  kCFHD_ClearActiveMetadata,
  kCFHD_GetInputFormats,
  kCFHD_PrepareToEncode,
  kCFHD_EncodeSample,
  kCFHD_GetSampleData,
  kCFHD_OpenMetadata,
  kCFHD_AddMetadata,
  kCFHD_AttachMetadata,
  kCFHD_CloseMetadata,
  kCFHD_ApplyWatermark,
  kCFHD_InitSampleMetadata,
  kCFHD_ReadMetadataFromSample,
  kCFHD_ReadMetadata,
  kCFHD_FindMetadata,
  kCFHD_FuncCount
};

extern const CUtilDynamicFunc FuncTable[kCFHD_FuncCount];
extern const CUtilDynamicLib CineformLibTable[4];

class CUtilDynamicCineform : public CUtilDynamic {
 public:
  CUtilDynamicCineform() = default;
  ~CUtilDynamicCineform() override;

  // Loads the encoder or decoder library and makes the codec and metadata
  // instances. Opening by a plain kind number does the same.
  virtual bool Open(CineformPluginType kind);
  bool Open(int kind) override { return Open(static_cast<CineformPluginType>(kind)); }
  // Releases both instances and unloads the library.
  void Close() override;

  // Decoder only.
  virtual bool GetOutputFormats(void* sample, unsigned long size, CFHD_PixelFormat* formats,
                                int capacity, int* count);
  virtual bool PrepareToDecode(int width, int height, CFHD_PixelFormat format,
                               CFHD_DecodedResolution resolution, unsigned long flags, void* sample,
                               unsigned long size, int* actualWidth, int* actualHeight,
                               CFHD_PixelFormat* actualFormat);
  virtual bool DecodeSample(void* sample, unsigned long size, void* output, int pitch);
  // Either kind, on the metadata instance made by Open.
  virtual bool SetActiveMetadata(unsigned int tag, CFHD_MetadataType type, void* data,
                                 unsigned int size);
  // Decoder only.
  virtual bool ClearActiveMetadata(void* metadata);
  // Encoder only.
  virtual bool GetInputFormats(CFHD_PixelFormat* formats, int capacity, int* count);
  virtual bool PrepareToEncode(int width, int height, CFHD_PixelFormat format,
                               CFHD_EncodedFormat encodedFormat, unsigned long flags,
                               CFHD_EncodingQuality quality);
  virtual bool EncodeSample(void* frame, int pitch);
  virtual bool GetSampleData(void** data, unsigned long* size);
  virtual bool MetadataAdd(void* metadata, unsigned long tag, CFHD_MetadataType type,
                           unsigned long size, unsigned long* data, bool temporary);
  virtual bool MetadataAttach(void* metadata);
  virtual void ApplyWatermark(void* frame, int width, int height, int pitch,
                              CFHD_PixelFormat format);
  // Either kind, on the metadata instance made by Open.
  virtual bool InitSampleMetadata(CFHD_MetadataTrack track, void* sample, unsigned long size);
  virtual bool ReadMetadataFromSample(void** data, unsigned int* size);
  virtual bool ReadMetadata(unsigned int* tag, CFHD_MetadataType* type, void** data,
                            unsigned int* size);
  virtual bool FindMetadata(unsigned int tag, CFHD_MetadataType* type, void** data,
                            unsigned int* size);
  virtual bool QueryIsStereo3D();
  // Either kind.
  virtual bool MetadataOpen(void** metadata);
  virtual bool MetadataClose(void* metadata);

 protected:
  // Looks for the libraries in `table` instead of the installed paths.
  void UseLibraryTable(const CUtilDynamicLib* table, int count);
  void* QueryCodec() const { return codec_; }
  void* QueryMetadata() const { return metadata_; }

 private:
  template <typename Fn>
  Fn Bind(CineformFunc index) {
    return reinterpret_cast<Fn>(GetFunc(index));
  }
  // The codec instance when this object is of the wanted kind, else null.
  void* CodecOfKind(bool decoder) const { return decoder_ == decoder ? codec_ : nullptr; }

  bool decoder_ = false;
  void* codec_ = nullptr;
  void* metadata_ = nullptr;
  const CUtilDynamicLib* libTable_ = CineformLibTable;
  int libCount_ = 4;
};

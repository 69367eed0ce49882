/*
 * Loads a CineForm encoder or decoder library at run time and forwards each call to the function
 * of that name in it. Open loads the library, then makes a codec instance and a metadata instance,
 * and later calls use these two handles. The decoder flag set by Open decides which operations may
 * run, and it also picks the matching close function. Close therefore has to run while the flag
 * still describes the open codec and before the library is unloaded.
 */
#include "frame/dynamic_cineform.h"

// The position of a name is its CineformFunc value, so the two lists must be changed together. A
// swapped pair would still bind, but call a function through the wrong signature.
const CUtilDynamicFunc FuncTable[kCFHD_FuncCount] = {
    // clang-format off
    {"CFHD_OpenDecoder"},        {"CFHD_CloseDecoder"},       {"CFHD_OpenEncoder"},
    {"CFHD_CloseEncoder"},       {"CFHD_GetOutputFormats"},   {"CFHD_PrepareToDecode"},
    {"CFHD_DecodeSample"},       {"CFHD_SetActiveMetadata"},  {"CFHD_ClearActiveMetadata"},
    {"CFHD_GetInputFormats"},    {"CFHD_PrepareToEncode"},    {"CFHD_EncodeSample"},
    {"CFHD_GetSampleData"},      {"CFHD_OpenMetadata"},       {"CFHD_AddMetadata"},
    {"CFHD_AttachMetadata"},     {"CFHD_CloseMetadata"},      {"CFHD_ApplyWatermark"},
    {"CFHD_InitSampleMetadata"}, {"CFHD_ReadMetadataFromSample"}, {"CFHD_ReadMetadata"},
    {"CFHD_FindMetadata"},
    // clang-format on
};

// Both encoder kinds share one path and both decoder kinds another, so the alternate kinds load
// the same library.
const CUtilDynamicLib CineformLibTable[4] = {
    {kCineformEncoder, "/Library/Application Support/CineForm/Libs/libCFHDEncoder.dylib"},
    {kCineformEncoderAlt, "/Library/Application Support/CineForm/Libs/libCFHDEncoder.dylib"},
    {kCineformDecoder, "/Library/Application Support/CineForm/Libs/libCFHDDecoder.dylib"},
    {kCineformDecoderAlt, "/Library/Application Support/CineForm/Libs/libCFHDDecoder.dylib"},
};

// The qualified call runs this class's Close while its handles still exist. The base destructor
// could no longer reach this override, and codec and metadata would stay open.
CUtilDynamicCineform::~CUtilDynamicCineform() { CUtilDynamicCineform::Close(); }

// Keeps the pointer and not a copy, so the table must live as long as this object may be opened.
// It takes effect at the next Open.
void CUtilDynamicCineform::UseLibraryTable(const CUtilDynamicLib* table, int count) {
  libTable_ = table;
  libCount_ = count;
}

// A failure after the codec is made returns false with the codec still held. Close, another Open
// or the destructor gives it back.
bool CUtilDynamicCineform::Open(CineformPluginType kind) {
  if (kind < kCineformEncoder || kind > kCineformDecoderAlt) return false;
  Close();  // an object reopened gives back what it held, with the kind it had
  // Set after Close, which needs the old value to choose between the two close functions. Kinds 2
  // and 3 give true, 0 and 1 give false.
  decoder_ = kind > kCineformEncoderAlt;
  SetTables(FuncTable, kCFHD_FuncCount, libTable_, libCount_);
  if (!CUtilDynamic::Open(kind)) return false;
  auto open = Bind<CFHD_OpenCodecFn>(decoder_ ? kCFHD_OpenDecoder : kCFHD_OpenEncoder);
  if (open == nullptr) return false;
  void* codec = nullptr;
  if (open(&codec, nullptr) != 0) return false;
  // Stored only after the library answered 0, so Close never passes it a handle from a failed
  // open.
  codec_ = codec;
  void* metadata = nullptr;
  if (!MetadataOpen(&metadata)) return false;
  metadata_ = metadata;
  return true;
}

// Gives back in the reverse order of Open: metadata, codec, library. The close functions live in
// the library, so it has to go last. Each handle is nulled once released, which lets Close run
// again, or after a partly failed Open, without closing anything twice.
void CUtilDynamicCineform::Close() {
  if (metadata_ != nullptr) {
    MetadataClose(metadata_);
    metadata_ = nullptr;
  }
  if (codec_ != nullptr) {
    auto close = Bind<CFHD_CloseCodecFn>(decoder_ ? kCFHD_CloseDecoder : kCFHD_CloseEncoder);
    if (close != nullptr) close(codec_);
    codec_ = nullptr;
  }
  CUtilDynamic::Close();
}

// The pattern of the calls below: CodecOfKind yields null for the other kind or before Open, and
// the && chain then stops before the library is entered. The outputs are then left as the caller
// set them.
bool CUtilDynamicCineform::GetOutputFormats(void* sample, unsigned long size,
                                            CFHD_PixelFormat* formats, int capacity, int* count) {
  void* codec = CodecOfKind(true);
  auto fn = Bind<CFHD_GetOutputFormatsFn>(kCFHD_GetOutputFormats);
  return codec && fn && fn(codec, sample, size, formats, capacity, count) == 0;
}

bool CUtilDynamicCineform::PrepareToDecode(int width, int height, CFHD_PixelFormat format,
                                           CFHD_DecodedResolution resolution, unsigned long flags,
                                           void* sample, unsigned long size, int* actualWidth,
                                           int* actualHeight, CFHD_PixelFormat* actualFormat) {
  void* codec = CodecOfKind(true);
  auto fn = Bind<CFHD_PrepareToDecodeFn>(kCFHD_PrepareToDecode);
  return codec && fn &&
         fn(codec, width, height, format, resolution, flags, sample, size, actualWidth,
            actualHeight, actualFormat) == 0;
}

// Whether PrepareToDecode came first is not tracked here; the library's answer alone decides the
// result.
bool CUtilDynamicCineform::DecodeSample(void* sample, unsigned long size, void* output, int pitch) {
  void* codec = CodecOfKind(true);
  auto fn = Bind<CFHD_DecodeSampleFn>(kCFHD_DecodeSample);
  return codec && fn && fn(codec, sample, size, output, pitch) == 0;
}

bool CUtilDynamicCineform::SetActiveMetadata(unsigned int tag, CFHD_MetadataType type, void* data,
                                             unsigned int size) {
  // Tests the handles directly and not through CodecOfKind, because both kinds may set metadata.
  if (codec_ == nullptr || metadata_ == nullptr) return false;
  auto fn = Bind<CFHD_SetActiveMetadataFn>(kCFHD_SetActiveMetadata);
  return fn && fn(codec_, metadata_, tag, type, data, size) == 0;
}

// Works on the metadata handle passed in, not on the one Open made.
bool CUtilDynamicCineform::ClearActiveMetadata(void* metadata) {
  void* codec = CodecOfKind(true);
  auto fn = Bind<CFHD_ClearActiveMetadataFn>(kCFHD_ClearActiveMetadata);
  return codec && fn && fn(codec, metadata) == 0;
}

bool CUtilDynamicCineform::GetInputFormats(CFHD_PixelFormat* formats, int capacity, int* count) {
  void* codec = CodecOfKind(false);
  auto fn = Bind<CFHD_GetInputFormatsFn>(kCFHD_GetInputFormats);
  return codec && fn && fn(codec, formats, capacity, count) == 0;
}

bool CUtilDynamicCineform::PrepareToEncode(int width, int height, CFHD_PixelFormat format,
                                           CFHD_EncodedFormat encodedFormat, unsigned long flags,
                                           CFHD_EncodingQuality quality) {
  void* codec = CodecOfKind(false);
  auto fn = Bind<CFHD_PrepareToEncodeFn>(kCFHD_PrepareToEncode);
  return codec && fn && fn(codec, width, height, format, encodedFormat, flags, quality) == 0;
}

bool CUtilDynamicCineform::EncodeSample(void* frame, int pitch) {
  void* codec = CodecOfKind(false);
  auto fn = Bind<CFHD_EncodeSampleFn>(kCFHD_EncodeSample);
  return codec && fn && fn(codec, frame, pitch) == 0;
}

bool CUtilDynamicCineform::GetSampleData(void** data, unsigned long* size) {
  void* codec = CodecOfKind(false);
  auto fn = Bind<CFHD_GetSampleDataFn>(kCFHD_GetSampleData);
  return codec && fn && fn(codec, data, size) == 0;
}

bool CUtilDynamicCineform::MetadataAdd(void* metadata, unsigned long tag, CFHD_MetadataType type,
                                       unsigned long size, unsigned long* data, bool temporary) {
  // The decoder flag is false before the first Open too, so it alone does not prove that an
  // encoder is loaded. No codec handle is needed, since the function takes just the metadata.
  if (decoder_ || !QueryIsLoaded()) return false;
  auto fn = Bind<CFHD_AddMetadataFn>(kCFHD_AddMetadata);
  return fn && fn(metadata, tag, type, size, data, temporary) == 0;
}

bool CUtilDynamicCineform::MetadataAttach(void* metadata) {
  void* codec = CodecOfKind(false);
  auto fn = Bind<CFHD_AttachMetadataFn>(kCFHD_AttachMetadata);
  return codec && fn && fn(codec, metadata) == 0;
}

void CUtilDynamicCineform::ApplyWatermark(void* frame, int width, int height, int pitch,
                                          CFHD_PixelFormat format) {
  // Returns without a sign to the caller when the object is a decoder or the function cannot be
  // bound, and the frame then stays as it was.
  if (decoder_) return;
  if (auto fn = Bind<CFHD_ApplyWatermarkFn>(kCFHD_ApplyWatermark))
    fn(frame, width, height, pitch, format);
}

bool CUtilDynamicCineform::InitSampleMetadata(CFHD_MetadataTrack track, void* sample,
                                              unsigned long size) {
  // This and the three reads below share the metadata handle from Open, so they fail until Open
  // has got that far.
  if (metadata_ == nullptr) return false;
  auto fn = Bind<CFHD_InitSampleMetadataFn>(kCFHD_InitSampleMetadata);
  return fn && fn(metadata_, track, sample, size) == 0;
}

bool CUtilDynamicCineform::ReadMetadataFromSample(void** data, unsigned int* size) {
  if (metadata_ == nullptr) return false;
  auto fn = Bind<CFHD_ReadMetadataFromSampleFn>(kCFHD_ReadMetadataFromSample);
  return fn && fn(metadata_, data, size) == 0;
}

bool CUtilDynamicCineform::ReadMetadata(unsigned int* tag, CFHD_MetadataType* type, void** data,
                                        unsigned int* size) {
  if (metadata_ == nullptr) return false;
  auto fn = Bind<CFHD_ReadMetadataFn>(kCFHD_ReadMetadata);
  return fn && fn(metadata_, tag, type, data, size) == 0;
}

bool CUtilDynamicCineform::FindMetadata(unsigned int tag, CFHD_MetadataType* type, void** data,
                                        unsigned int* size) {
  if (metadata_ == nullptr) return false;
  auto fn = Bind<CFHD_FindMetadataFn>(kCFHD_FindMetadata);
  return fn && fn(metadata_, tag, type, data, size) == 0;
}

bool CUtilDynamicCineform::QueryIsStereo3D() { return false; }

// Open uses this for its own handle, but a handle another caller gets is not recorded here. That
// caller must pass it to MetadataClose before Close unloads the library.
bool CUtilDynamicCineform::MetadataOpen(void** metadata) {
  auto fn = Bind<CFHD_OpenMetadataFn>(kCFHD_OpenMetadata);
  return fn && fn(metadata) == 0;
}

// Leaves the stored handle alone, which is why Close nulls it itself.
bool CUtilDynamicCineform::MetadataClose(void* metadata) {
  auto fn = Bind<CFHD_CloseMetadataFn>(kCFHD_CloseMetadata);
  return fn && fn(metadata) == 0;
}

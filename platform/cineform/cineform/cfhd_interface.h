// The optional codec library's entry points, as the system binds them by
// name at run time. The library's enumerations are 32-bit values the
// system passes through unchanged; its handles are opaque; every call
// answers 0 on success.
#pragma once

#include <cstdint>

extern "C" {

// These names are plain aliases of int32_t, so the compiler does not tell them apart: a pixel
// format passed where an encoded format belongs still compiles.
typedef int32_t CFHD_Error;
typedef int32_t CFHD_PixelFormat;
typedef int32_t CFHD_DecodedResolution;
typedef int32_t CFHD_EncodedFormat;
typedef int32_t CFHD_EncodingQuality;
typedef int32_t CFHD_MetadataType;
typedef int32_t CFHD_MetadataTrack;

// The new handle comes back through codec. Opening a decoder and opening an encoder share this
// shape, so a handle's type does not say which of the two it is.
typedef CFHD_Error (*CFHD_OpenCodecFn)(void** codec, void* allocator);
typedef CFHD_Error (*CFHD_CloseCodecFn)(void* codec);
// capacity counts elements of formats, not bytes; the fake library sets count to the number it
// wrote.
typedef CFHD_Error (*CFHD_GetOutputFormatsFn)(void* codec, void* sample, unsigned long size,
                                              CFHD_PixelFormat* formats, int capacity, int* count);
// The wanted size and format go in by value, and the ones settled on come back through the three
// actual pointers; a caller sizes its output buffer from those.
typedef CFHD_Error (*CFHD_PrepareToDecodeFn)(void* codec, int width, int height,
                                             CFHD_PixelFormat format,
                                             CFHD_DecodedResolution resolution, unsigned long flags,
                                             void* sample, unsigned long size, int* actualWidth,
                                             int* actualHeight, CFHD_PixelFormat* actualFormat);
// pitch is the distance between output rows in bytes: the fake library refuses less than twice the
// width for its 2-byte pixels.
typedef CFHD_Error (*CFHD_DecodeSampleFn)(void* codec, void* sample, unsigned long size,
                                          void* output, int pitch);
typedef CFHD_Error (*CFHD_SetActiveMetadataFn)(void* codec, void* metadata, unsigned int tag,
                                               CFHD_MetadataType type, void* data,
                                               unsigned int size);
typedef CFHD_Error (*CFHD_ClearActiveMetadataFn)(void* codec, void* metadata);
typedef CFHD_Error (*CFHD_GetInputFormatsFn)(void* codec, CFHD_PixelFormat* formats, int capacity,
                                             int* count);
typedef CFHD_Error (*CFHD_PrepareToEncodeFn)(void* codec, int width, int height,
                                             CFHD_PixelFormat format,
                                             CFHD_EncodedFormat encodedFormat, unsigned long flags,
                                             CFHD_EncodingQuality quality);
typedef CFHD_Error (*CFHD_EncodeSampleFn)(void* codec, void* frame, int pitch);
// Lends a pointer instead of copying. In the fake library the bytes belong to the codec and last
// until its next encode or its close.
typedef CFHD_Error (*CFHD_GetSampleDataFn)(void* codec, void** data, unsigned long* size);
typedef CFHD_Error (*CFHD_OpenMetadataFn)(void** metadata);
// size is in bytes although data points at unsigned long: the fake library copies exactly size
// bytes, so a 4-byte value is passed with size 4, not 1.
typedef CFHD_Error (*CFHD_AddMetadataFn)(void* metadata, unsigned long tag, CFHD_MetadataType type,
                                         unsigned long size, unsigned long* data, bool temporary);
typedef CFHD_Error (*CFHD_AttachMetadataFn)(void* codec, void* metadata);
typedef CFHD_Error (*CFHD_CloseMetadataFn)(void* metadata);
typedef CFHD_Error (*CFHD_ApplyWatermarkFn)(void* frame, int width, int height, int pitch,
                                            CFHD_PixelFormat format);
typedef CFHD_Error (*CFHD_InitSampleMetadataFn)(void* metadata, CFHD_MetadataTrack track,
                                                void* sample, unsigned long size);
typedef CFHD_Error (*CFHD_ReadMetadataFromSampleFn)(void* metadata, void** data,
                                                    unsigned int* size);
// Hands out one entry per call, so the tag is an output here; CFHD_FindMetadataFn takes it as an
// input.
typedef CFHD_Error (*CFHD_ReadMetadataFn)(void* metadata, unsigned int* tag,
                                          CFHD_MetadataType* type, void** data, unsigned int* size);
typedef CFHD_Error (*CFHD_FindMetadataFn)(void* metadata, unsigned int tag, CFHD_MetadataType* type,
                                          void** data, unsigned int* size);

}  // extern "C"

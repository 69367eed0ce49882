#pragma once
// Whole-frame Y'CbCr -> BGRA steps that the colour kernels and the preview
// scalers share (not part of the kernel interface).

#include <cstdint>

namespace ip_detail {

// 8-bit 4:2:2 (Cb first or Y first) to full-range BGRA in display order.
void Frame422ToBgra(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height,
                    bool cbFirst, bool bt709);
// One row of the same; scratch holds 6 x width + 4 bytes.
void Row422ToBgra(void* dst, const void* src, int width, bool cbFirst, bool bt709, void* scratch);
// v210 to full-range BGRA, whole groups only, rows walked like the copy
// master.
void FrameV210ToBgra(void* dst, int dstPitch, const void* src, int srcPitch, int width, int height,
                     bool bt709);

}  // namespace ip_detail

// Kernel tables per card frame-buffer format.
#include "frame/ip_dispatch.h"

#include "device/qmx2_enums.h"
#include "frame/ip_kernels_paint.h"
#include "frame/ip_kernels_scale.h"

// The four formats with one 32-bit word per pixel share the Char4 transform, since moving whole
// words needs no knowledge of the components. Tests and fills write colours and so differ per
// format. A row fewer than the declared count would be zero-filled and match format 0 with null
// kernels.
const QorIpTableEntry QorIpTable[kQorIpTableRows] = {
    // clang-format off
    {QMX2_FBF_ARGB, IpFrame_Transform_Char4, IpFrame_Test_BGRA8, IpScan_Fill_BGRA8, IpFrame_Fill_BGRA8},
    {QMX2_FBF_8BIT_YCBCR, IpFrame_Transform_UYVY8, IpFrame_Test_UYVY8, IpScan_Fill_UYVY8, IpFrame_Fill_UYVY8},
    {QMX2_FBF_10BIT_RGB, IpFrame_Transform_Char4, IpFrame_Test_RGB10, IpScan_Fill_RGB10, IpFrame_Fill_RGB10},
    {QMX2_FBF_8BIT_YCBCR_YUY2, IpFrame_Transform_YUYV8, IpFrame_Test_YUYV8, IpScan_Fill_YUYV8, IpFrame_Fill_YUYV8},
    {QMX2_FBF_10BIT_YCBCR, IpFrame_Transform_v210, IpFrame_Test_v210, IpScan_Fill_v210, IpFrame_Fill_v210},
    {QMX2_FBF_10BIT_DPX_LITTLEENDIAN, IpFrame_Transform_Char4, IpFrame_Test_DpxLe, IpScan_Fill_DpxLe, IpFrame_Fill_DpxLe},
    {QMX2_FBF_10BIT_DPX, IpFrame_Transform_Char4, IpFrame_Test_DpxBe, IpScan_Fill_DpxBe, IpFrame_Fill_DpxBe},
    // clang-format on
};

// Holds the same seven formats as the table above. The row order differs, which does not matter
// because each format occurs once.
const QorToRgbaTableEntry QorToRgbaTable[kQorToRgbaTableRows] = {
    {QMX2_FBF_10BIT_YCBCR, IpFrame_Scale_v210_To_BGRA8},
    {QMX2_FBF_8BIT_YCBCR_YUY2, IpFrame_Scale_YCbYCr8_To_BGRA8},
    {QMX2_FBF_8BIT_YCBCR, IpFrame_Scale_CbYCrY8_To_BGRA8},
    {QMX2_FBF_10BIT_RGB, IpFrame_Scale_RGB10_To_BGRA8},
    {QMX2_FBF_ARGB, IpFrame_Scale_BGRA8_To_BGRA8},
    {QMX2_FBF_10BIT_DPX, IpFrame_Scale_DpxBE_To_BGRA8},
    {QMX2_FBF_10BIT_DPX_LITTLEENDIAN, IpFrame_Scale_DpxLE_To_BGRA8},
};

// The result points into the constant table, so it stays valid and is not freed.
const QorIpTableEntry* QorIpTableFind(std::uint32_t format) {
  for (const auto& row : QorIpTable)
    if (row.format == format) return &row;
  return nullptr;
}

// Callers must test for null before calling the result.
IpFrameScaleFn QorToRgbaTableFind(std::uint32_t format) {
  for (const auto& row : QorToRgbaTable)
    if (row.format == format) return row.scale;
  return nullptr;
}

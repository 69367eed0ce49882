#pragma once
// Basic types and status codes shared by every imaging primitive.
#include <cstdint>

using Ipp8u = std::uint8_t;
using Ipp16u = std::uint16_t;
using Ipp16s = std::int16_t;
using Ipp32u = std::uint32_t;
using Ipp32s = std::int32_t;
using Ipp32f = float;
using Ipp64f = double;

// Status of a primitive: 0 is success, negative values are errors.
using IppStatus = int;
enum : int {
  ippStsNoErr = 0,
  ippStsSizeErr = -6,
  ippStsNullPtrErr = -8,
  ippStsMemAllocErr = -9,
  ippStsInterpolationErr = -22,
  ippStsResizeFactorErr = -23,
  ippStsChannelOrderErr = -60,
  ippStsStepErr = -14,
  ippStsWrongIntersectROI = -41,
};

struct IppiSize {
  int width;
  int height;
};

struct IppiRect {
  int x;
  int y;
  int width;
  int height;
};

enum IppiAxis {
  ippAxsHorizontal = 0,  // mirror about the horizontal axis: rows swap top to bottom
  ippAxsVertical = 1,    // mirror about the vertical axis: pixels swap left to right
  ippAxsBoth = 2,
};

// Interpolation modes of the resize primitives; only linear is provided.
enum : int {
  IPPI_INTER_NN = 1,
  IPPI_INTER_LINEAR = 2,
};

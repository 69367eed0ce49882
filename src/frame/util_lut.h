// CUtilLut: the colour lookup table of a played frame. Three curves of
// 1024 levels (red, green, blue) on the 10-bit scale, to which the host's
// colour effects are applied one operation per effect, in the effects'
// order; then exported for the card (its LUT word layout) and for the
// preview (8-bit tables).
//
// Every Apply operation takes the effect's parameter values as floats in
// the effect's parameter order, and does nothing on a LUT that is not open
// or for a null parameter array.
#pragma once

#include <cstdint>

class CUtilLut {
 public:
  static constexpr int kLevels = 1024;
  static constexpr int kEntries = 3 * kLevels;
  // Bytes of the card's LUT layout: three tables of 512 32-bit words.
  static constexpr int kQorLutBytes = 6144;

  CUtilLut();
  virtual ~CUtilLut();
  CUtilLut(const CUtilLut&) = delete;
  CUtilLut& operator=(const CUtilLut&) = delete;

  // Makes another LUT's table and white level this one's.
  virtual void Copy(CUtilLut* other);
  // Allocates the table (its entries are undefined until Reset); 0.
  virtual long Open();
  virtual long Close();
  // Every curve becomes the identity.
  virtual void Reset();
  virtual void SetWhiteLevel(float whiteLevel);
  virtual float QueryWhiteLevel();

  // "AE.ADBE Brightness & Contrast 2": [0] brightness, [1] contrast.
  virtual void ApplyBrightness(float* parameters);
  // "AE.QOR Log": [0] direction (below 1 log to linear), [1..4] black and
  // white points, display and film gamma; per channel from [6], [12], [18].
  virtual void ApplyLog(float* parameters);
  // "PR.ADBE Gamma Correction": [0] gamma x 10.
  virtual void ApplyGamma(float* parameters);
  // "AE.QOR Gamma": gamma, gain and offset per zone and channel.
  virtual void ApplyGamma2(float* parameters);
  // "AE.QOR Brightness": brightness, contrast and pivot per zone and channel.
  virtual void ApplyBrightness2(float* parameters);
  // "PR.ADBE Color Balance": [0..2] red, green, blue gains x 255.
  virtual void ApplyBalance(float* parameters);
  // "AE.QOR Balance": gains in percent per zone and channel.
  virtual void ApplyBalance2(float* parameters);
  // "AE.ADBE Arithmetic": [0] operator, [1..3] red, green, blue values.
  virtual void ApplyArithmetic(float* parameters);
  // "AE.ADBE Invert": [0] channel selector, [1] amount.
  virtual void ApplyInvert(float* parameters);

  // 256 entries each: every fourth level, scaled to 8 bits.
  virtual void Build8Bit(unsigned char* red, unsigned char* green, unsigned char* blue);
  // 1024 entries each, truncated to integers.
  virtual void Build10Bit(unsigned short* red, unsigned short* green, unsigned short* blue);
  virtual void Build10Bit(unsigned int* red, unsigned int* green, unsigned int* blue);
  // The card's LUT layout (kQorLutBytes): red, green, blue tables of 512
  // words, word k holding level 2k in bits 6-15 and level 2k + 1 in bits
  // 22-31. Nothing is written when `size` is smaller than the layout.
  virtual void BuildQorLut(void* destination, int size);

  void QueryBasePointers(float** red, float** green, float** blue);
  // The contrast curve: `contrastPercent` around `range`, clamped at the
  // white level.
  float ContrastFunction(float value, float contrastPercent, float range);

  // The shared weight curves that split an adjustment into highlight,
  // midtone and shadow parts by level; built once per process.
  static const float* Shadows();
  static const float* Midtones();
  static const float* Highlights();

 private:
  float WhiteClamped() const;  // the white level limited to 0..1023
  float* Curve(int channel) { return mTable + channel * kLevels; }

  float* mTable = nullptr;
  float mWhiteLevel = 1023.0f;
};

// CQMX2ColorCorrection: the colour-correction lookup tables of the cards
// that have them. Three tables of 1024 ten-bit entries, one per colour
// component, sit in the register window at registers 512, 1024 and 1536;
// each table has two banks, so that one can be written while the other is
// on air. The class keeps a gamma, a gain and an offset per component,
// computes tables from them and moves tables between the host, the card
// and callers' buffers.
//
// Table word format (card and buffers): word k holds entry 2k in bits 6-15
// and entry 2k + 1 in bits 22-31, so a component fills 512 words.
#pragma once

#include <cstdint>
#include <memory>

#include "device/qmx2_status.h"

// 0, 1 and 2 select one component's table; 3 selects all three.
enum ColorCorrectionColor : uint32_t {
  QMX2_CC_COLOR_0 = 0,
  QMX2_CC_COLOR_1 = 1,
  QMX2_CC_COLOR_2 = 2,
  QMX2_CC_COLOR_ALL = 3,
};

class CQMX2ColorCorrection : public CQMX2Status {
 public:
  static constexpr unsigned kEntries = 1024;
  static constexpr unsigned kTableWords = 512;
  static constexpr unsigned kTableRegisters[3] = {512, 1024, 1536};

  CQMX2ColorCorrection();
  CQMX2ColorCorrection(unsigned short board, bool displayErrors, unsigned short boardTypeMask);
  ~CQMX2ColorCorrection() override;
  CQMX2ColorCorrection(const CQMX2ColorCorrection&) = delete;
  CQMX2ColorCorrection& operator=(const CQMX2ColorCorrection&) = delete;

  bool SetBoard(unsigned short board) override;
  // Finds the tables in the register window and makes the channel's second
  // bank the one the host writes; the output bank goes to 0 unless kept.
  bool SetupColorCorrectionPointers(bool keepOutputBank);

  void SetColorCorrectionValues(ColorCorrectionColor color, double gamma, double gain,
                                double offset);
  void SetColorCorrectionGamma(ColorCorrectionColor color, double gamma);
  void SetColorCorrectionGain(ColorCorrectionColor color, double gain);
  void SetColorCorrectionOffset(ColorCorrectionColor color, double offset);

  void BuildTables();
  // Each non-null array holds 1024 values, rounded and clamped to 0-1023.
  void SetTables(const double* first, const double* second, const double* third);
  void GetTables(double* first, double* second, double* third) const;
  // 3 x 512 words, component 0 first.
  void TransferTablesToBuffer(unsigned* buffer) const;
  void TransferTablesToHardware();
  void SetTablesToHardware(const double* first, const double* second, const double* third);
  void GetTablesFromHardware(double* first, double* second, double* third) const;
  // Null for colours above 2 and, for the hardware tables, with no board.
  uint16_t* GetTableBaseAddress(ColorCorrectionColor color) const;
  unsigned* GetHWTableBaseAddress(ColorCorrectionColor color) const;

  // Puts the bank just written on air and gives the host the other one.
  void PingPongColorCorrectionTable();
  void SetColorCorrectionEnable(bool enable);

 private:
  void Defaults();
  // Calls `apply` for the components `color` selects.
  template <typename Apply>
  void ForColors(ColorCorrectionColor color, Apply apply);

  unsigned* hardware_[3] = {nullptr, nullptr, nullptr};
  std::unique_ptr<uint16_t[]> host_[3];
  double gamma_[3] = {1.0, 1.0, 1.0};
  double gain_[3] = {1.0, 1.0, 1.0};
  double offset_[3] = {0.0, 0.0, 0.0};
  QMX2Channel channel_ = QMX2_CHANNEL1;
};

/*
 * Draws a text bar over itself on one terminal line and later wipes it, doing nothing when
 * standard output is not a terminal.
 */
#include "host/progress_bar.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace host {

ProgressBar::ProgressBar() : enabled_(isatty(STDOUT_FILENO) == 1) {}

void ProgressBar::Update(float progress) {
  if (!enabled_) return;
  const int width = 40;
  const int percent = int(std::lround(std::clamp(progress, 0.0f, 1.0f) * 100));
  if (percent == last_) return;
  last_ = percent;
  const int filled = percent * width / 100;
  std::printf("\r[%s%s] %3d%%", std::string(size_t(filled), '#').c_str(),
              std::string(size_t(width - filled), '.').c_str(), percent);
  std::fflush(stdout);
  shown_ = true;
}

void ProgressBar::Finish() {
  // The bar takes 47 columns (40 cells, two brackets, a space, four for the percentage), so 48
  // blanks cover it.
  if (shown_) std::printf("\r%s\r", std::string(48, ' ').c_str());
  std::fflush(stdout);
  shown_ = false;
}

}  // namespace host

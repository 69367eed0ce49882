/*
 * Answers each size and pitch query with zero for streams without a card.
 */
#include "frame/av_stream.h"

CAvStreamLayout::~CAvStreamLayout() = default;

int CAvStreamLayout::QueryXResolution(int) { return 0; }
int CAvStreamLayout::QueryYResolution(int) { return 0; }
int CAvStreamLayout::QueryLayoutPitch(int, int, int) { return 0; }

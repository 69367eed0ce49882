/*
 * Each function copies a row the card describes into the settings together with its index, so the
 * two agree. Rows can depend on earlier choices, so choose the primary format first, then the
 * second formats, then the inputs and outputs.
 */
#include "card2_fixture.h"

void ChooseFormat(CQMX2Card2& card, unsigned index) {
  QMX2VideoFormatDescription desc{};
  card.GetVideoFormatDescription(index, desc);
  EditSettings(card, [&](QMX2Card2Settings& s) {
    s.videoFormat = desc;
    s.videoFormatIndex = index;
  });
}

void ChooseSecondFormats(CQMX2Card2& card, unsigned input, unsigned output) {
  QMX2SecondVideoInputFormatDescription in{};
  QMX2SecondVideoOutputFormatDescription out{};
  // Both rows are read before either is stored, so the output row is described under the previous
  // input choice.
  card.GetSecondVideoInputFormatDescription(input, in);
  card.GetSecondVideoOutputFormatDescription(output, out);
  EditSettings(card, [&](QMX2Card2Settings& s) {
    s.secondVideoInputFormat = in;
    s.secondVideoInputFormatIndex = input;
    s.secondVideoOutputFormat = out;
    s.secondVideoOutputFormatIndex = output;
  });
}

void ChooseVideoInput(CQMX2Card2& card, unsigned index) {
  QMX2VideoInputDescription desc{};
  card.GetVideoInputDescription(index, desc);
  EditSettings(card, [&](QMX2Card2Settings& s) {
    s.videoInput = desc;
    s.videoInputIndex = index;
  });
}

void ChooseSDI1Output(CQMX2Card2& card, unsigned index) {
  QMX2SDIOutputDescription desc{};
  card.GetSDI1OutputDescription(index, desc);
  EditSettings(card, [&](QMX2Card2Settings& s) {
    s.sdi1Output = desc;
    s.sdi1OutputIndex = index;
  });
}

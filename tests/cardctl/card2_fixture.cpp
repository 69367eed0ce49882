#include "card2_fixture.h"

#include <cstring>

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

std::unique_ptr<QMX2Card2Settings> Settings(CQMX2Card2& card) {
  auto s = std::make_unique<QMX2Card2Settings>();
  EXPECT_TRUE(card.GetQMX2Card2Settings(s.get()));
  return s;
}

std::string LastErrorText(CQMX2Card2& card) {
  char text[257] = "";
  card.GetLastError(text);
  return text;
}

unsigned FormatRow(CQMX2Card2& card, const char* name) {
  QMX2VideoFormatDescription desc{};
  std::strncpy(desc.name, name, sizeof desc.name - 1);
  unsigned index = 0;
  EXPECT_TRUE(card.GetVideoFormatDescriptionNum(desc, index)) << name;
  return index;
}

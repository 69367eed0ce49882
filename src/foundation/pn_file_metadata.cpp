/*
 * Merges the flagged groups of one clip metadata record into another as raw byte ranges. A table
 * ties each flag bit to an offset and size in the packed record; the merge walks it, then stamps
 * the header with the same function that prepares a fresh record. Groups not flagged, and the
 * reserved bytes at the record's end, stay as stored.
 */
#include "foundation/pn_file_metadata.h"

#include <cstring>

namespace {

struct Group {
  uint32_t bit;
  size_t offset;
  // May span adjacent fields: the time code group runs from offset 22 up to project at 43, so 21
  // bytes.
  size_t size;
};

// The bytes each flag bit stands for.
constexpr Group kGroups[] = {
    {kPnMetaKeyCode, offsetof(PnFileMetaData, keyCode), sizeof(PnFileMetaData::keyCode)},
    {kPnMetaTimeCode, offsetof(PnFileMetaData, timeCode),
     offsetof(PnFileMetaData, project) - offsetof(PnFileMetaData, timeCode)},
    {kPnMetaProject, offsetof(PnFileMetaData, project), sizeof(PnFileMetaData::project)},
    {kPnMetaReelName, offsetof(PnFileMetaData, reelName), sizeof(PnFileMetaData::reelName)},
    {kPnMetaDescription, offsetof(PnFileMetaData, description),
     sizeof(PnFileMetaData::description)},
    {kPnMetaScene, offsetof(PnFileMetaData, scene), sizeof(PnFileMetaData::scene)},
    {kPnMetaShot, offsetof(PnFileMetaData, shot), sizeof(PnFileMetaData::shot)},
    {kPnMetaTake, offsetof(PnFileMetaData, take), sizeof(PnFileMetaData::take)},
    {kPnMetaHostData, offsetof(PnFileMetaData, hostMetaData), sizeof(PnHostMetaData)},
};

}  // namespace

void PnSetFileMetaDataHeader(PnFileMetaData* meta) {
  meta->version = kPnFileMetaDataVersion;
  meta->recordSize = kPnFileMetaDataSize;
  meta->marker = kPnFileMetaDataMarker;
  meta->hostMetaData.version = kPnHostMetaDataVersion;
  meta->hostMetaData.blockSize = kPnHostMetaDataSize;
}

PnErr PnMergeFileMetaData(PnFileMetaData* stored, const PnFileMetaData* incoming) {
  if (!stored || !incoming) return kPnErrInvalidParameter;
  // Bits outside the groups are dropped: 0x205 becomes 0x5, key code and project.
  const uint32_t bits = incoming->flags & kPnMetaAllGroups;
  if (bits == 0) return kPnErrFailure;
  auto* to = reinterpret_cast<unsigned char*>(stored);
  const auto* from = reinterpret_cast<const unsigned char*>(incoming);
  for (const auto& g : kGroups)
    if (bits & g.bit) std::memmove(to + g.offset, from + g.offset, g.size);
  stored->flags |= bits;
  // Comes after the copying, because the host group brings incoming's own block version and size
  // with it.
  PnSetFileMetaDataHeader(stored);
  return kPnErrSuccess;
}

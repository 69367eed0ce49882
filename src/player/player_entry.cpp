// The player module's one entry: the selectors that need no player, the
// making and disposal of the player of each play list, and the forwarding
// of every other selector to that player.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <type_traits>
#include <cstring>

#include "foundation/util_close.h"
#include "frame/audio_sample_convert.h"
#include "frame/ip_kernels.h"
#include "hostsdk/pr_player.h"
#include "media/pn_media_registry.h"
#include "player/player.h"

namespace {

// The player the host activated last (null after its deactivation or
// disposal): the settings selector falls back to it when the host names
// no player.
CPlayer* g_pCurrentPlay = nullptr;

// The id is used twice: Startup copies it into the host's record, and NewList passes it to the new
// player. Keep it one constant so that both give the same text.
constexpr char kPlayerClassId[] = "f82ba295-c52d-413d-a8d7-5a86d976fe10";
// Startup copies sizeof kPlayerClassId bytes, the terminator included, so an id of another length
// would overrun the field or leave part of it unset. The build stops instead.
static_assert(sizeof kPlayerClassId == sizeof(pmStartupRec::classID));
constexpr char kPlayerName[] = "QOR";
constexpr char kAudioDeviceName[] = "QOR Player Virtual Audio Device";

// ASCII text into a field of `units` UTF-16 units: cut to the field, the
// rest of the field zero. Host records are packed, so the field may lie at
// an odd address: it is written unit by unit through memcpy.
void PutUnits(void* field, size_t units, const char* text) {
  auto* out = static_cast<unsigned char*>(field);
  bool ended = false;
  for (size_t i = 0; i < units; ++i) {
    // Once the end is seen, ended short-circuits the test, so text is not read past its
    // terminator. A text that fills the field gets no terminator: "QOR" in four units gives Q, O,
    // R, 0, but in three units just Q, O, R.
    ended = ended || text[i] == '\0';
    // The step through uint8_t keeps a byte above 127 from being sign-extended into a unit such as
    // 0xFFE9.
    const prUTF16Char unit = ended ? prUTF16Char(0) : prUTF16Char(uint8_t(text[i]));
    std::memcpy(out + i * sizeof unit, &unit, sizeof unit);
  }
}
// The field of a record, by its offset and size.
#define PUT_UNITS(record, field, text)                                      \
  PutUnits(reinterpret_cast<unsigned char*>(record) +                       \
               offsetof(std::remove_reference_t<decltype(*record)>, field), \
           sizeof(record->field) / sizeof(prUTF16Char), text)

// Fills the host's record when there is one and starts the two libraries in either case, so a null
// record still counts as a successful startup.
int32_t Startup(pmStdParms* stdParms, pmStartupRec* record) {
  if (record) {
    // With an interfaceVer of 799 or less, or without stdParms, classID keeps what it held; the
    // name is written regardless.
    if (stdParms && stdParms->interfaceVer > 799)
      std::memcpy(record->classID, kPlayerClassId, sizeof kPlayerClassId);
    PUT_UNITS(record, name, kPlayerName);
  }
  IpInitialize();
  AudInitialize();
  return playmod_ErrNone;
}

// Undoes Startup in reverse order: audio first, then the image kernels.
int32_t Shutdown() {
  AudFinalize();
  IpFinalize();
  return playmod_ErrNone;
}

// Answers one format for each index. A null record, an index that does not fit a non-negative
// int32 and an index without a registry row all give playmod_BadFormatIndex.
int32_t GetIndFormat(pmFormatInfoRec* record, intptr_t index) {
  if (!record) return playmod_BadFormatIndex;
  // These two are written before the lookup, so the record carries them even when the index has no
  // format.
  record->word3 = 4;
  record->word6 = 1100;
  // The formats are the registry's, under the exporter's host codes.
  const PnMediaFormat* row =
      index >= 0 && index <= INT32_MAX ? PnMediaPlayedFormat(int(index)) : nullptr;
  if (!row) return playmod_BadFormatIndex;
  record->fileType = row->fileType;
  record->subtype = row->playerSubtype;
  record->classID = row->exporterClass;
  record->word4 = 1;
  record->word5 = 0x27F880;
  return playmod_ErrNone;
}

// Unlike GetIndFormat, a null record is no error here: nothing is written and the answer is still
// success.
int32_t GetAudioInfo(pmAudioInfoRec* record) {
  if (!record) return playmod_ErrNone;
  record->channels = 8;
  record->word5 = 1;
  PUT_UNITS(record, deviceName, kAudioDeviceName);
  return playmod_ErrNone;
}

int32_t GetAudioChannelInfo(pmAudioChannelInfoRec* record) {
  if (!record) return playmod_ErrNone;
  // One char longer than the field has units, so snprintf's terminator does not cost the field its
  // last character.
  char name[sizeof record->name / sizeof record->name[0] + 1] = {};
  // Channels count from 0 for the host and from 1 in the name: index 0 gives "Out 1", index 7 "Out
  // 8". The index is widened before the addition so that a 32-bit one cannot overflow there.
  std::snprintf(name, sizeof name, "Out %d", int(int64_t(record->channelIndex) + 1));
  PUT_UNITS(record, name, name);
  return playmod_ErrNone;
}

// Makes a player and hands it to the host through *where. The host's pointer then comes back as
// privateData of later selectors, until playmod_Close disposes of the player.
int32_t NewList(pmStdParms* stdParms, CPlayer** where, pmNewListParms* record) {
  if (!where) return playmod_NoPlayer;
  auto* player = new CPlayer();
  *where = player;
  // Open comes before the player's own NewList, whose result alone decides whether the player is
  // kept.
  player->Open(stdParms, record);
  const int32_t result = player->NewList(stdParms, record, kPlayerClassId);
  if (result != playmod_ErrNone) {
    *where = nullptr;
    // The host's pointer is already null here, so it does not keep the address of a deleted
    // player.
    CloseAndDelete(player);
    return result;
  }
  return playmod_ErrNone;
}

// Casts the untyped parameter to what each selector carries and calls the matching method. The
// player must not be null; xPlayEntry checks that before it calls.
int32_t Forward(int32_t selector, CPlayer* player, pmStdParms* s, void* p) {
  switch (selector) {
    case playmod_GetInfo: return player->GetInfo(s, p);
    case playmod_SetDisp: return player->SetDisp(s, static_cast<pmDisplayPos*>(p));
    case playmod_Update: return player->Update(s, p);
    case playmod_Stop: return player->Stop(s, p);
    case playmod_PlayIdle: return player->PlayIdle(s, p);
    case playmod_UpdateMarkers: return player->UpdateMarkers(s, p);
    case playmod_SetFilePrefs: return player->SetFilePrefs(s, static_cast<char*>(p));
    case playmod_PutFrame: return player->PutFrame(s, static_cast<const pmPutFrameRec*>(p));
    // The parameter is the quality value itself, carried in the pointer's bits, so it must not be
    // dereferenced.
    case playmod_SetQuality: return player->SetQuality(s, reinterpret_cast<intptr_t>(p));
    case playmod_SetPlaybackSpeed: return player->SetPlaybackSpeed(s, static_cast<const float*>(p));
    case playmod_Play: return player->Play(s, p);
    case playmod_SetPos: return player->SetPos(s, static_cast<const PrTime*>(p));
    case playmod_GetPos: return player->GetPos(s, static_cast<pmPosRec*>(p));
    case playmod_Step: return player->Step(s, static_cast<const PrTime*>(p));
    case playmod_Preroll: return player->Preroll(s, static_cast<pmPlayParms*>(p));
    case playmod_AdornSafeAreas:
      return player->AdornSafeAreas(s, static_cast<const pmSafeAreasRec*>(p));
    case playmod_Activate: {
      const auto* record = static_cast<const pmActivateRec*>(p);
      // A null record counts as a deactivation. The pointer is updated before the player is told,
      // whatever Activate then returns.
      g_pCurrentPlay = record && record->activate != 0 ? player : nullptr;
      return player->Activate(s, record);
    }
    case playmod_EnterScrub: return player->EnterScrub(s, p);
    case playmod_LeaveScrub: return player->LeaveScrub(s, p);
    case playmod_SetView: return player->SetView(s, p);
    case playmod_PutFrameRequest:
      return player->PutFrameRequest(s, static_cast<pmPutFrameRequestRec*>(p));
    case playmod_SetVideoDisplayType:
      return player->SetVideoDisplayType(s, static_cast<pmVideoDisplayType*>(p));
    case playmod_DisplayMoving: return player->DisplayMoving(s, p);
    case playmod_DisplayChanged: return player->DisplayChanged(s, p);
    case playmod_PushPlayerSettings: return player->PushPlayerSettings(s, p);
    case playmod_AllowSetPositionDuringPlayback:
      return player->AllowSetPositionDuringPlayback(s, p);
    case playmod_VideoSequenceHasChanged: return player->VideoSequenceHasChanged(s, p);
    case playmod_GetRTStatusForTime:
      return player->GetRTStatusForTime(s, static_cast<pmRTStatusRec*>(p));
    case playmod_SetDisplayStateProperties:
      return player->SetDisplayStateProperties(s, static_cast<const pmDisplayStateRec*>(p));
    default: return playmod_Unsupported;
  }
}

}  // namespace

// The meaning of privateData depends on the selector: a format record for playmod_GetIndFormat,
// the place to store the new player for playmod_NewList, and the player itself for those that need
// one.
extern "C" __attribute__((visibility("default"))) int32_t xPlayEntry(int32_t selector,
                                                                     pmStdParms* stdParms,
                                                                     void* privateData,
                                                                     void* param) {
  // Just a cast: for selectors that pass something else in privateData this pointer is
  // meaningless, and their cases must not use it.
  auto* player = static_cast<CPlayer*>(privateData);
  switch (selector) {
    case playmod_Startup: return Startup(stdParms, static_cast<pmStartupRec*>(param));
    case playmod_Shutdown: return Shutdown();
    case playmod_GetIndFormat:
      return GetIndFormat(static_cast<pmFormatInfoRec*>(privateData),
                          reinterpret_cast<intptr_t>(param));
    case playmod_GetAudioInfo: return GetAudioInfo(static_cast<pmAudioInfoRec*>(param));
    case playmod_GetAudioChannelInfo:
      return GetAudioChannelInfo(static_cast<pmAudioChannelInfoRec*>(param));
    case playmod_NewList:
      return NewList(stdParms, static_cast<CPlayer**>(privateData),
                     static_cast<pmNewListParms*>(param));
    case playmod_Close:
      if (!player) return playmod_NoPlayer;
      // Cleared before the player is deleted; otherwise a later playmod_GetFilePrefs without a
      // player would call into freed memory.
      if (player == g_pCurrentPlay) g_pCurrentPlay = nullptr;
      CloseAndDelete(player);
      return playmod_ErrNone;
    case playmod_GetFilePrefs: {
      CPlayer* target = player ? player : g_pCurrentPlay;
      if (!target) return playmod_NoPlayer;
      // The method gets the host's own privateData, which is null when the target came from
      // g_pCurrentPlay.
      return target->GetFilePrefs(stdParms, privateData, static_cast<pmFilePrefsRec*>(param));
    }
    default:
      // Selectors not handled above, unknown ones included, need a player. Without one the answer
      // is playmod_NoPlayer; with one, Forward answers playmod_Unsupported for those it does not
      // know.
      if (!player) return playmod_NoPlayer;
      return Forward(selector, player, stdParms, param);
  }
}

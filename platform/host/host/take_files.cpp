/*
 * Works out which files in a folder a new take would replace, by listing the folder and reading
 * the side-cars found in it. ReplacedFiles starts from the take's own names, adds the files of
 * older takes that match by clip, first file or side-car, then the clip's sound. NamesTakenByOther
 * checks the same kind of listing for names held by something other than a file, and
 * ReplacedFilesText words the refusal. The folder is only read here, and read again on each call,
 * so two calls can see different contents.
 */
#include "host/take_files.h"

#include <algorithm>
#include <memory>
#include <set>
#include <tuple>

#include "foundation/pn_data_qor.h"
#include "foundation/pn_text.h"
#include "host/numbered_name.h"
#include "media/pn_media_registry.h"
#include "media/pn_media_wav.h"

namespace fs = std::filesystem;

namespace host {

namespace {

// As an array its size counts the closing zero, so the length of the extension is sizeof less one,
// 4.
constexpr char kSideCarExtension[] = ".qor";
// What the stand-in host keeps in a folder for itself while it works.
constexpr char kOwnPrefix[] = ".qor-host-";

bool EndsWith(const std::string& text, const std::string& end) {
  return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The names in a folder of what could be a take's file (anything but a
// folder), and of the rest.
struct Listing {
  std::set<std::string> files;
  std::set<std::string> others;
};

// A folder that cannot be opened gives an empty listing, since the iterator made with an error
// code then starts at its end.
Listing List(const fs::path& folder) {
  Listing listing;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(folder, ec)) {
    const std::string name = e.path().filename().string();
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    if (name.rfind(kOwnPrefix, 0) == 0) continue;
    std::error_code ec2;
    // The link itself is looked at, not its target, so a link to a folder or to nothing still
    // counts as a file.
    const fs::file_type type = e.symlink_status(ec2).type();
    if (type == fs::file_type::regular || type == fs::file_type::symlink)
      listing.files.insert(name);
    else
      listing.others.insert(name);
  }
  return listing;
}

// A dot in first place does not start an extension: ".qor" stays whole, while "a.b.dpx" gives
// "a.b".
std::string Stem(const std::string& name) {
  const size_t dot = name.rfind('.');
  return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

// A numbered name of an image-sequence format: its frames are numbered on.
bool IsFrameName(const NumberedName& n) {
  // The extension carries its dot, so it needs two characters or more before the part after the
  // dot can be looked up.
  if (!n.numbered || n.extension.size() < 2) return false;
  const PnMediaFormat* format = PnMediaFormatByExtension(n.extension.c_str() + 1);
  return format && format->sequence;
}

// The master clip a side-car names, as a name in the side-car's folder;
// empty when it cannot be read or names anything else.
std::string MasterOf(const fs::path& sideCar) {
  auto data = std::make_unique<PnQORFileData>();
  auto meta = std::make_unique<PnFileMetaData>();
  PnDataQOR qor;
  const std::string path = sideCar.string();
  if (qor.OpenDataFile(path.c_str(), data.get(), meta.get(), 1, 30, 0) != kPnErrSuccess) return "";
  qor.Close();
  // Ends the text inside the array even when the side-car filled every slot, so the conversion
  // cannot read past it.
  data->masterClip[kPnQORMasterClipChars - 1] = 0;
  std::string master;
  if (!qor::text::WidePathToNative(data->masterClip, master)) return "";
  // Only a plain name may pass: a slash or ".." would lead out of the folder, and List leaves out
  // names with the host's own prefix.
  if (master.empty() || master == "." || master == ".." || master.find('/') != std::string::npos ||
      master.rfind(kOwnPrefix, 0) == 0)
    return "";
  return master;
}

// The sound of a clip, track by track, as a reader finds it: clip.wav (or
// clip_A1.wav when there is none), then clip_A2.wav, clip_A3.wav, ... up
// to the first that is missing.
std::vector<std::string> SoundOf(const std::string& clip, const std::set<std::string>& files) {
  std::vector<std::string> tracks;
  std::string first = PnMediaWAV::TrackFileName(clip, 0);
  if (!files.count(first)) first = PnMediaWAV::TrackFileName(clip + "_A1", 0);
  if (!files.count(first)) return tracks;
  tracks.push_back(first);
  // Track 0 is already taken, and a gap ends the sound: with c_A2.wav and c_A4.wav there, only the
  // first of the two is counted.
  for (int track = 1; track < PnMediaWAV::kMaxTracks; ++track) {
    const std::string name = PnMediaWAV::TrackFileName(clip, track);
    if (!files.count(name)) break;
    tracks.push_back(name);
  }
  return tracks;
}

// A take in a folder as one of its side-cars declares it.
struct DeclaredTake {
  std::string sideCar;
  std::string master;  // its first file
  std::string clip;
  std::vector<std::string> files;  // side-car and frames there now
};

std::vector<DeclaredTake> Declared(const fs::path& folder, const Listing& listing) {
  std::vector<DeclaredTake> takes;
  std::error_code ec;
  const fs::path at = fs::absolute(folder, ec);
  for (const std::string& sideCar : listing.files) {
    // A file called just ".qor" has no name before the extension that could stand for a clip or a
    // first file.
    if (!EndsWith(sideCar, kSideCarExtension) || sideCar.size() == sizeof kSideCarExtension - 1)
      continue;
    DeclaredTake take;
    take.sideCar = sideCar;
    take.master = MasterOf(at / sideCar);
    if (take.master.empty()) continue;
    take.files.push_back(sideCar);
    // The first file may be gone while its side-car remains; the frames after it are still looked
    // for.
    if (listing.files.count(take.master)) take.files.push_back(take.master);
    const NumberedName first = SplitNumbered(take.master);
    if (IsFrameName(first)) {
      // From c_000010.dpx with 11, 12 and 14 there, the loop takes 11 and 12 and stops at the
      // missing 13.
      for (uintmax_t k = 1; k <= listing.files.size(); ++k) {
        const std::string frame = first.WithNumber(first.number + k);
        if (!listing.files.count(frame)) break;
        take.files.push_back(frame);
      }
    }
    // A side-car named after the clip rather than after the first file
    // names the clip itself.
    const std::string named = sideCar.substr(0, sideCar.size() - (sizeof kSideCarExtension - 1));
    // "c.qor" naming c_000000.dpx differs from the stem "c_000000", so the clip is "c" outright;
    // "c_000000.qor" equals it, so the clip is worked out from the first file.
    take.clip = named != Stem(take.master) ? named : ClipOfFirstFile(take.master);
    takes.push_back(std::move(take));
  }
  return takes;
}

}  // namespace

std::string TakeNames::Run::Name(int64_t k) const {
  std::string number = std::to_string(first + k);
  // Pads only, never cuts: first 8, digits 2 and k 3 give "11", while first 98 gives "101".
  if (number.size() < digits) number.insert(0, digits - number.size(), '0');
  return prefix + number + extension;
}

// With clip left unset, older takes match only by their first file or side-car.
TakeNames TakeNames::File(const std::string& name) {
  TakeNames take;
  take.files.push_back(name);
  take.first = name;
  return take;
}

std::vector<std::string> TakeNames::WrittenNames() const {
  std::vector<std::string> names = files;
  for (const Run& r : runs)
    for (int64_t k = 0; k < r.count; ++k) names.push_back(r.Name(k));
  return names;
}

std::vector<std::string> TakeNames::Names() const {
  std::vector<std::string> names = WrittenNames();
  for (const std::string& name : clipFiles)
    if (std::find(names.begin(), names.end(), name) == names.end()) names.push_back(name);
  return names;
}

TakeNames TakeNames::Written(const std::vector<std::string>& written) const {
  TakeNames take = *this;
  take.files = written;
  // The frames are already among the written names, so keeping the runs would list them twice.
  take.runs.clear();
  return take;
}

std::string ClipOfFirstFile(const std::string& name) {
  if (!IsFrameName(SplitNumbered(name))) return Stem(name);
  const NumberedName n = SplitFrameName(name);
  if (n.digits.empty()) return n.prefix;
  // In shot100000.dpx the last digit that is not 0 is the first, so "1" joins the name and the
  // clip is "shot1". In shot0012.dpx it is the last digit, so nothing is split off and the clip is
  // "shot".
  const size_t last = n.digits.find_last_not_of('0');
  if (last != std::string::npos && last + 1 < n.digits.size())
    return n.prefix + n.digits.substr(0, last + 1);
  std::string clip = n.prefix;
  if (clip.size() > 1 && clip.back() == '_') clip.pop_back();
  return clip;
}

std::vector<std::string> ReplacedFiles(const fs::path& folder, const TakeNames& take) {
  const Listing listing = List(folder);
  const std::vector<std::string> names = take.Names();
  const std::set<std::string> own(names.begin(), names.end());
  std::set<std::string> replaced;
  for (const std::string& name : own)
    if (listing.files.count(name)) replaced.insert(name);
  const std::vector<DeclaredTake> declared = Declared(folder, listing);
  std::set<std::string> otherClips;
  bool clipReplaced = false;
  for (const DeclaredTake& d : declared) {
    const bool sameClip = take.clip && d.clip == *take.clip;
    // Gathered from all declared takes before the sound is looked at, because a later side-car may
    // claim a track.
    if (!sameClip) otherClips.insert(d.clip);
    if (sameClip || own.count(d.master) || own.count(d.sideCar)) {
      replaced.insert(d.files.begin(), d.files.end());
      clipReplaced = clipReplaced || sameClip;
    }
  }
  // The sound goes only with a declared older take of this clip; otherwise a clip.wav is replaced
  // only if it is one of the take's own names.
  if (clipReplaced) {
    for (const std::string& track : SoundOf(*take.clip, listing.files))
      if (!otherClips.count(Stem(track))) replaced.insert(track);
  }
  std::vector<std::string> out(replaced.begin(), replaced.end());
  // The set is in plain character order, which would put x10 before x2.
  std::sort(out.begin(), out.end(), NameOrder);
  return out;
}

std::vector<std::string> NamesTakenByOther(const fs::path& folder, const TakeNames& take) {
  const Listing listing = List(folder);
  std::vector<std::string> taken;
  for (const std::string& name : take.WrittenNames())
    if (listing.others.count(name)) taken.push_back(name);
  return taken;
}

std::string ReplacedFilesText(const fs::path& folder, const std::vector<std::string>& replaced,
                              const std::string& first) {
  if (replaced.empty()) return "";
  const std::string told =
      std::find(replaced.begin(), replaced.end(), first) != replaced.end() ? first : replaced[0];
  std::string text = (folder / told).string() + " exists; --overwrite replaces it";
  if (replaced.size() == 1) return text;
  constexpr size_t kShown = 4;
  text += " and " + std::to_string(replaced.size() - 1) + " more file" +
          (replaced.size() == 2 ? "" : "s") + " of the take (";
  size_t shown = 0;
  for (const std::string& name : replaced) {
    if (name == told) continue;
    // Reached only when a fifth further name exists, so exactly four are shown without the dots.
    if (shown == kShown) {
      text += ", ...";
      break;
    }
    text += (shown++ ? ", " : "") + name;
  }
  return text + ")";
}

bool NameOrder(const std::string& a, const std::string& b) {
  const NumberedName x = SplitNumbered(a), y = SplitNumbered(b);
  // The whole name comes last to part names that are equal in all else, such as x1.dpx and
  // x01.dpx, so that different names never compare as equal.
  return std::tie(x.prefix, x.extension, x.numbered, x.number, a) <
         std::tie(y.prefix, y.extension, y.numbered, y.number, b);
}

}  // namespace host

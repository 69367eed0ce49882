/*
 * Keeps preference values in one process-wide store, grouped into domains by application, user and
 * host. A domain is read from its file on first use and then served from memory; setting a value
 * changes only memory and marks the domain dirty, and synchronizing rewrites the whole file of a
 * dirty domain. The public calls take the store's mutex before they touch it, and the helpers
 * ending in Locked rely on that. File problems while reading show up as missing values, while a
 * failed write is reported and leaves the domain dirty.
 */
#include "cf/cf_preferences.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <mutex>
#include <tuple>

#include "cf/cf_preferences_hooks.h"

// The permanent copy of a domain is a text file:
//
//   qor-preferences 1
//   <type> <key length>:<key> <value>
//   ...
//
// one record a line, type 'd' (value "%.17g", read back exactly), 'i'
// (decimal), 'b' (0 or 1) or 's' (<length>:<bytes>). Lengths make keys and
// texts of any bytes safe. A reader keeps the records before the first one
// it cannot understand.

namespace {

// The line break is part of the header, so the first record starts right behind it.
constexpr std::string_view kHeader = "qor-preferences 1\n";
// A permanent copy larger than this is not ours; it is not read.
constexpr off_t kMaxFileBytes = 16 << 20;

using DomainKey = std::tuple<std::string, CfPreferencesUser, CfPreferencesHost>;

// `dirty` is set by every change and cleared only after a successful write, so it tells whether
// memory may hold something the file does not.
struct Domain {
  std::map<std::string, CfPreferenceValue> values;
  bool dirty = false;
};

// The mutex guards both the folder and the domains, because a cached domain belongs to the folder
// it was read from.
struct Store {
  std::mutex mutex;
  std::string folder;  // empty: the default
  std::map<DomainKey, Domain> domains;
};

Store& TheStore() {
  static Store* store = new Store;  // outlives exit handlers that save settings
  return *store;
}

std::string DefaultFolder() {
  // A relative XDG_CONFIG_HOME is ignored, since its meaning would change with the current folder.
  // With HOME as /home/u the result is /home/u/.config/qor-preferences.
  if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && *config == '/') {
    return std::string(config) + "/qor-preferences";
  }
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.config/qor-preferences";
}

std::string FolderLocked(const Store& store) {
  return store.folder.empty() ? DefaultFolder() : store.folder;
}

// The application identifier as one file name: bytes outside letters,
// digits, '-', '_' and '.' (and a leading '.') are written as %XX, so no
// identifier can name another folder.
std::string FileName(std::string_view application, CfPreferencesUser user, CfPreferencesHost host) {
  // "a b" for the current user on any host becomes "a%20b@current-user@any-host.prefs". '%' and
  // '@' are escaped too, so different identifiers cannot end up with the same file name.
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string name;
  for (size_t i = 0; i < application.size(); ++i) {
    const auto c = static_cast<unsigned char>(application[i]);
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '-' || c == '_' || (c == '.' && i > 0);
    if (plain) {
      name += static_cast<char>(c);
    } else {
      name += '%';
      name += kHex[c >> 4];
      name += kHex[c & 15];
    }
  }
  name += user == CfPreferencesUser::kCurrentUser ? "@current-user" : "@any-user";
  name += host == CfPreferencesHost::kCurrentHost ? "@this-host" : "@any-host";
  return name + ".prefs";
}

// ---- Reading ------------------------------------------------------------------------

class Parser {
 public:
  // The parser holds only a view that shrinks from the front as text is consumed, so the text must
  // outlive it. A step that fails may already have consumed something; parsing is not resumed
  // after a failure.
  explicit Parser(std::string_view text) : text_(text) {}

  bool Literal(std::string_view s) {
    if (text_.substr(0, s.size()) != s) return false;
    text_.remove_prefix(s.size());
    return true;
  }
  bool AtEnd() const { return text_.empty(); }

  // Digits up to (not including) `end`, which is consumed.
  template <typename T>
  bool Number(char end, T* value) {
    // The conversion has to use every character before `end`, so "12x" fails, and so does a number
    // too large for T.
    const size_t stop = text_.find(end);
    if (stop == std::string_view::npos || stop == 0) return false;
    const auto r = std::from_chars(text_.data(), text_.data() + stop, *value);
    if (r.ec != std::errc() || r.ptr != text_.data() + stop) return false;
    text_.remove_prefix(stop + 1);
    return true;
  }

  // "<length>:<bytes>"
  bool Counted(std::string* out) {
    size_t length = 0;
    // Number runs first and takes the prefix off, so the length is compared with the bytes that
    // really follow it.
    if (!Number(':', &length) || length > text_.size()) return false;
    out->assign(text_.substr(0, length));
    text_.remove_prefix(length);
    return true;
  }

  bool Double(double* value) {
    const size_t stop = text_.find('\n');
    if (stop == std::string_view::npos || stop == 0) return false;
    // strtod needs a terminated string, which a view into the middle of the text is not.
    const std::string number(text_.substr(0, stop));
    char* end = nullptr;
    errno = 0;
    *value = std::strtod(number.c_str(), &end);
    // The whole line must be one number. Infinities pass, which lets the "inf" that "%.17g" prints
    // be read back.
    if (end != number.c_str() + number.size()) return false;
    text_.remove_prefix(stop + 1);
    return true;
  }

 private:
  std::string_view text_;
};

// A value is stored only once its complete record, line break included, has been read. If a key
// occurs twice, the later record wins.
bool ParseRecord(Parser& p, std::map<std::string, CfPreferenceValue>& values) {
  char type = 0;
  // clang-format off
  if (p.Literal("d ")) type = 'd';
  else if (p.Literal("i ")) type = 'i';
  else if (p.Literal("b ")) type = 'b';
  else if (p.Literal("s ")) type = 's';
  else return false;
  // clang-format on
  std::string key;
  if (!p.Counted(&key) || key.empty() || !p.Literal(" ")) return false;
  switch (type) {
    case 'd': {
      double d = 0;
      if (!p.Double(&d)) return false;
      values[key] = d;
      return true;
    }
    case 'i': {
      int32_t i = 0;
      if (!p.Number('\n', &i)) return false;
      values[key] = i;
      return true;
    }
    case 'b': {
      // Read as a number first, so that anything but 0 and 1 can be refused.
      int b = 0;
      if (!p.Number('\n', &b) || (b != 0 && b != 1)) return false;
      values[key] = b == 1;
      return true;
    }
    default: {
      std::string s;
      if (!p.Counted(&s) || !p.Literal("\n")) return false;
      values[key] = std::move(s);
      return true;
    }
  }
}

// A file that is missing, too large or has another header gives an empty map, the same as a domain
// never saved.
std::map<std::string, CfPreferenceValue> ReadFile(const std::string& path) {
  std::map<std::string, CfPreferenceValue> values;
  // Without waiting: what stands at the path may be a named pipe, which
  // the file-type check below then refuses before anything is read.
  const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return values;
  struct stat st {};
  std::string text;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= kMaxFileBytes) {
    text.resize(static_cast<size_t>(st.st_size));
    size_t got = 0;
    // A read may deliver less than asked for, so this continues until the size is reached, the
    // file ends or an error occurs. The text is then cut to what arrived, and a record cut short
    // fails to parse for want of its line break.
    while (got < text.size()) {
      const ssize_t n = read(fd, text.data() + got, text.size() - got);
      if (n <= 0) break;
      got += static_cast<size_t>(n);
    }
    text.resize(got);
  }
  close(fd);
  Parser p(text);
  if (!p.Literal(kHeader)) return values;
  while (!p.AtEnd() && ParseRecord(p, values)) {
  }
  return values;
}

// ---- Writing ------------------------------------------------------------------------

std::string Serialise(const std::map<std::string, CfPreferenceValue>& values) {
  std::string text(kHeader);
  char number[64];
  for (const auto& [key, value] : values) {
    // The length counts bytes, so "ab" becomes "2:ab" and a text may itself contain spaces or line
    // breaks.
    const auto counted = [](const std::string& s) { return std::to_string(s.size()) + ":" + s; };
    // The case numbers follow the order of the alternatives in CfPreferenceValue and must change
    // with it. An integer 12 under "size" gives the line "i 4:size 12".
    switch (value.index()) {
      case 0:
        std::snprintf(number, sizeof(number), "%.17g", std::get<double>(value));
        text += "d " + counted(key) + " " + number + "\n";
        break;
      case 1:
        text += "i " + counted(key) + " " + std::to_string(std::get<int32_t>(value)) + "\n";
        break;
      case 2: text += "b " + counted(key) + (std::get<bool>(value) ? " 1\n" : " 0\n"); break;
      default:
        text += "s " + counted(key) + " " + counted(std::get<std::string>(value)) + "\n";
        break;
    }
  }
  return text;
}

// Creates each level from the top: "/a/b" makes "/a", then "/a/b". The search starts at 1 to skip
// the root's slash, and a level that already exists is no error.
bool MakeFolders(const std::string& folder) {
  for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
    const std::string part = folder.substr(0, slash);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    if (slash == std::string::npos) return true;
  }
}

// Writes a sibling file and renames it over the old one.
bool WriteFile(const std::string& folder, const std::string& path, const std::string& text) {
  if (!MakeFolders(folder)) return false;
  // The process id keeps two processes from writing the same temporary file. Being in the same
  // folder, it can replace the old file by a plain rename.
  const std::string temporary = path + ".new-" + std::to_string(getpid());
  const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) return false;
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  // The data is flushed before the rename, so that the final name does not come to stand for
  // contents that never reached the disk.
  const bool written = done == text.size() && fsync(fd) == 0;
  // close comes first in the condition so that the descriptor is released on every path; the
  // rename is tried only after a complete write. On failure the old file stays as it was.
  if (close(fd) != 0 || !written || rename(temporary.c_str(), path.c_str()) != 0) {
    unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The domain, read from its permanent copy the first time.
Domain& DomainLocked(Store& store, std::string_view application, CfPreferencesUser user,
                     CfPreferencesHost host) {
  // The reference returned points into the map and holds until the domains are cleared, so it must
  // not be used after the mutex is released. Later changes to the file by others are not noticed
  // while the domain is cached.
  DomainKey key{std::string(application), user, host};
  auto it = store.domains.find(key);
  if (it != store.domains.end()) return it->second;
  Domain domain;
  domain.values = ReadFile(FolderLocked(store) + "/" + FileName(application, user, host));
  return store.domains.emplace(std::move(key), std::move(domain)).first->second;
}

}  // namespace

// A null value removes the key. The domain becomes dirty even if nothing differs from before, and
// nothing reaches the file until CfPreferencesSynchronize.
void CfPreferencesSetValue(std::string_view key, const CfPreferenceValue* value,
                           std::string_view application, CfPreferencesUser user,
                           CfPreferencesHost host) {
  if (key.empty() || application.empty()) return;
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  Domain& domain = DomainLocked(store, application, user, host);
  if (value) {
    domain.values[std::string(key)] = *value;
  } else {
    domain.values.erase(std::string(key));
  }
  domain.dirty = true;
}

std::optional<CfPreferenceValue> CfPreferencesCopyValue(std::string_view key,
                                                        std::string_view application,
                                                        CfPreferencesUser user,
                                                        CfPreferencesHost host) {
  if (key.empty() || application.empty()) return std::nullopt;
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  const Domain& domain = DomainLocked(store, application, user, host);
  const auto it = domain.values.find(std::string(key));
  if (it == domain.values.end()) return std::nullopt;
  // The copy is made while the lock is still held, so the caller's value is independent of later
  // changes.
  return it->second;
}

bool CfPreferencesSynchronize(std::string_view application, CfPreferencesUser user,
                              CfPreferencesHost host) {
  if (application.empty()) return false;
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  Domain& domain = DomainLocked(store, application, user, host);
  // Without changes there is nothing to write, so this succeeds without creating a file.
  if (!domain.dirty) return true;
  const std::string folder = FolderLocked(store);
  if (!WriteFile(folder, folder + "/" + FileName(application, user, host),
                 Serialise(domain.values))) {
    // `dirty` stays set here, so the next call tries again.
    return false;
  }
  domain.dirty = false;
  return true;
}

// ---- Test hooks ---------------------------------------------------------------------

void CfPreferencesSetStoreFolder(const std::string& folder) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.folder = folder;
  // Cached domains came from the previous folder; dropping them makes the next access read from
  // the new one. Unsaved changes are lost.
  store.domains.clear();
}

// Makes the next access read the files again, as a new process would; changes not yet synchronized
// are dropped.
void CfPreferencesForget() {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  store.domains.clear();
}

// Only composes the path; the file need not exist.
std::string CfPreferencesDomainFile(std::string_view application, CfPreferencesUser user,
                                    CfPreferencesHost host) {
  Store& store = TheStore();
  std::lock_guard lock(store.mutex);
  return FolderLocked(store) + "/" + FileName(application, user, host);
}

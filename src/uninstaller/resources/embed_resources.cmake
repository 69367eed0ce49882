# Writes a C++ source that holds resource files as byte arrays, for
# bundle_resources.h. Called as a script:
#   cmake -DOUTPUT=<file.cpp> -DINPUTS=<file|file...> -P embed_resources.cmake
# A resource is named by its file name without the extension; its type is
# the extension.
string(REPLACE "|" ";" INPUTS "${INPUTS}")
set(entries "")
set(arrays "")
set(index 0)
foreach(input IN LISTS INPUTS)
  get_filename_component(name ${input} NAME_WLE)
  get_filename_component(extension ${input} LAST_EXT)
  string(SUBSTRING "${extension}" 1 -1 type)
  file(READ ${input} bytes HEX)
  string(LENGTH "${bytes}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${bytes}")
  string(APPEND arrays "const unsigned char kData${index}[] = {${bytes}0x00};\n")
  string(APPEND entries "    {\"${name}\", \"${type}\", kData${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
file(WRITE ${OUTPUT}.tmp "// Generated from the resource files by embed_resources.cmake: do not edit.
#include \"uninstaller/bundle_resources.h\"

namespace uninstaller {
namespace {
${arrays}
struct Entry {
  const char* name;
  const char* type;
  const unsigned char* data;
  unsigned long size;
};
const Entry kEntries[] = {
${entries}};
}  // namespace

bool BundleResource(std::string_view name, std::string_view type, std::string_view& data) {
  for (const Entry& e : kEntries) {
    if (name == e.name && type == e.type) {
      data = std::string_view(reinterpret_cast<const char*>(e.data), e.size);
      return true;
    }
  }
  return false;
}

}  // namespace uninstaller
")
file(COPY_FILE ${OUTPUT}.tmp ${OUTPUT} ONLY_IF_DIFFERENT)
file(REMOVE ${OUTPUT}.tmp)

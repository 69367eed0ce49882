// The program's resources (the rich-text pages of its window), built into
// the program from the files in resources/ so that it needs nothing beside
// it to run.
#pragma once

#include <string_view>

namespace uninstaller {

// The bytes of the resource with the name and type ("Screen1Text", "rtf");
// false when the program has none such.
bool BundleResource(std::string_view name, std::string_view type, std::string_view& data);

}  // namespace uninstaller

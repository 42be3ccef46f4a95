#include "app/OutputNames.h"

#include <filesystem>
#include <system_error>

#include "app/OptionText.h"
#include "platform/core/Files.h"
#include "platform/core/Strings.h"

namespace {

// Any directory entry holds its name: a folder, or a link whether or not its
// target exists (the engine would write through a dangling link and create
// its target). A name that cannot be looked up (too long, a folder that
// cannot be searched) is left to the engine to refuse.
bool NameHeld(const std::string& name)
{
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::symlink_status(name, error);
    return !error && std::filesystem::exists(status);
}

} // namespace

std::string OutputFolderOf(const std::string& text) { return text.empty() || text.back() == '/' ? text : text + "/"; }

bool SameOutputName(const std::string& a, const std::string& b)
{
    return AnsiLowerCase(Trim(a)) == AnsiLowerCase(Trim(b));
}

std::string UniqueOutputName(const std::string& folder, const std::string& sourceFile,
                             const std::string& dottedExtension, const TOutputNameInUse& inUse)
{
    const std::string outputFolder = folder.empty() ? ExtractFilePath(sourceFile) : folder;
    const std::string sourceName = ExtractFileName(sourceFile);
    const std::string base = outputFolder + sourceName.substr(0, sourceName.size() - ExtractFileExt(sourceName).size());
    for (int32_t n = 1;; ++n) {
        const std::string name = base + "_new" + ZeroPad3(n) + dottedExtension;
        if (!NameHeld(name) && !(inUse && inUse(name)))
            return name;
    }
}

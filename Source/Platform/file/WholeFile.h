#pragma once
// Reading a whole file without exceptions. The standard file buffer throws when a path opens but cannot be
// read (a folder, on this system) and an allocation throws for a file too large for memory; every loader
// that takes a path the data names reads through this instead, so such a path is a failed load.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

namespace Vela::Platform
{
    // The bytes of the regular file at aPath. False, with a short reason ("not found", "is a folder, not a
    // file", ...), for anything else or when the read fails.
    bool ReadWholeFile(const std::filesystem::path& aPath, std::string& aOutBytes, std::string& aOutReason);

    // Looks at a file's first bytes and its size; false, with a reason, refuses the file.
    using HeaderCheck = std::function<bool(std::string_view aHeader, uint64_t aFileSize, std::string& aOutReason)>;

    // As above, but the first aHeaderSize bytes (fewer in a shorter file) go to aCheck before the rest is
    // read, so a large file of something else, or one declaring more than it holds, costs only its header.
    // aOutRefusedByHeader tells such a refusal apart from a file that could not be read.
    bool ReadWholeFile(const std::filesystem::path& aPath, std::string& aOutBytes, std::string& aOutReason, size_t aHeaderSize,
                       const HeaderCheck& aCheck, bool& aOutRefusedByHeader);
}

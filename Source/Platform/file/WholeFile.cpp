/*
 * Reads a whole file into a string and turns each failure into a short reason instead of an
 * exception. The filesystem status is checked first, so a missing path, a folder and other
 * non-regular entries each get their own reason before anything is opened. With a HeaderCheck, the
 * first bytes and the file size go to the callback, which can refuse the file before the bulk
 * read. The stream is then rewound and read to its end, and allocation or other exceptions become
 * failed reads. The three-argument overload forwards with an empty check, which skips the header
 * step.
 */
#include "Platform/file/WholeFile.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <new>

namespace Vela::Platform
{
    bool ReadWholeFile(const std::filesystem::path& aPath, std::string& aOutBytes, std::string& aOutReason)
    {
        bool refusedByHeader = false;
        // An empty HeaderCheck tests false at the `if (aCheck)` below, so the header size of 0 is
        // never used.
        return ReadWholeFile(aPath, aOutBytes, aOutReason, 0, nullptr, refusedByHeader);
    }

    bool ReadWholeFile(const std::filesystem::path& aPath, std::string& aOutBytes, std::string& aOutReason, size_t aHeaderSize,
                       const HeaderCheck& aCheck, bool& aOutRefusedByHeader)
    {
        // Cleared first, so aOutBytes is empty on every false return, including a header refusal.
        aOutBytes.clear();
        aOutRefusedByHeader = false;
        std::error_code error;
        // This overload reports through `error` instead of throwing; a plain missing path also
        // sets `error`, which is why the next test lets not_found through.
        const std::filesystem::file_status status = std::filesystem::status(aPath, error);
        // A link loop or a folder that may not be searched is no missing file: give the system's reason.
        if (error && status.type() != std::filesystem::file_type::not_found)
        {
            aOutReason = "cannot be opened (" + error.message() + ")";
            return false;
        }
        if (!std::filesystem::exists(status))
        {
            aOutReason = "not found";
            return false;
        }
        if (std::filesystem::is_directory(status))
        {
            aOutReason = "is a folder, not a file";
            return false;
        }
        if (!std::filesystem::is_regular_file(status))
        {
            aOutReason = "is not a regular file";
            return false;
        }
        // Reset so a value left by an earlier call is not reported as this open's cause; if the
        // open sets nothing, "unknown reason" is used.
        errno = 0;
        std::ifstream file(aPath, std::ios::binary);
        if (!file)
        {
            aOutReason = std::string("cannot be opened (") + (errno != 0 ? std::strerror(errno) : "unknown reason") + ")";
            return false;
        }
        if (aCheck)
        {
            std::string header(aHeaderSize, '\0');
            file.read(header.data(), static_cast<std::streamsize>(aHeaderSize));
            // Shrunk to what was read, so a 10-byte file with aHeaderSize 128 gives the check a
            // 10-byte header.
            header.resize(static_cast<size_t>(file.gcount()));
            // If the size cannot be had, the check is skipped and the file is read whole.
            const uint64_t fileSize = std::filesystem::file_size(aPath, error);
            if (!error && !aCheck(header, fileSize, aOutReason))
            {
                aOutRefusedByHeader = true;
                return false;
            }
            // A file shorter than the header leaves eof and fail set; without clearing them, seekg
            // fails and the read below gets nothing.
            file.clear();
            file.seekg(0);
        }
        try
        {
            // Reads raw bytes to the end; growing the string is where a huge file throws
            // bad_alloc.
            aOutBytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        }
        catch (const std::bad_alloc&)
        {
            aOutBytes.clear();
            aOutReason = "is too large to read";
            return false;
        }
        catch (const std::exception&)
        {
            aOutBytes.clear();
            aOutReason = "cannot be read";
            return false;
        }
        // Reaching the end only sets eof; bad() marks a real read error.
        if (file.bad())
        {
            aOutBytes.clear();
            aOutReason = "cannot be read";
            return false;
        }
        return true;
    }
}

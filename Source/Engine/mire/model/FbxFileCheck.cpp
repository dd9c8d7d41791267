/*
 * Reads at most the first 64 bytes of a file and decides whether it can be an FBX file. A header
 * matching the binary signature must hold a complete fixed header, and its first record must not
 * end past the file size. Any other header must contain only printable bytes, tabs and line breaks
 * to pass as text. Two helpers decode an unsigned integer of either byte order and scan a byte
 * range for control characters. Each refusal fills aReason with a short phrase.
 */
#include "mire/model/FbxFileCheck.h"

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace Vela
{
    namespace
    {
        constexpr char BINARY_MAGIC[] = "Kaydara FBX Binary  "; // followed by NUL, 0x1A and the byte order
        // sizeof counts the terminating NUL, so a match also requires a zero byte right after the
        // 20 visible characters.
        constexpr size_t BINARY_MAGIC_SIZE = sizeof(BINARY_MAGIC); // with the NUL
        constexpr size_t BYTE_ORDER_OFFSET = 22;
        constexpr size_t VERSION_OFFSET = 23;
        constexpr size_t FIRST_RECORD_OFFSET = 27;
        // From this version on a record's offsets are 64 bits.
        constexpr uint32_t WIDE_RECORD_VERSION = 7500;
        // How much of a text file must read as text.
        constexpr size_t TEXT_PROBE_SIZE = 64;

        // Builds the value most significant byte first: big-endian takes the bytes front to back,
        // little-endian back to front. For bytes 01 02 with aBigEndian false, 0x02 is shifted in
        // first and then 0x01, giving 0x0201; aCount is at most 8, so the value fits.
        uint64_t ReadUnsigned(const unsigned char* aBytes, size_t aCount, bool aBigEndian)
        {
            uint64_t value = 0;
            for (size_t index = 0; index < aCount; ++index)
            {
                const size_t byte = aBigEndian ? index : aCount - 1 - index;
                value = (value << 8) | aBytes[byte];
            }
            return value;
        }

        // Only control bytes other than tab, line feed and carriage return fail, so bytes from
        // 0x7F up, including UTF-8 sequences, count as text; an empty range passes.
        bool IsText(const unsigned char* aBytes, size_t aCount)
        {
            for (size_t index = 0; index < aCount; ++index)
            {
                const unsigned char byte = aBytes[index];
                if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
                    return false;
            }
            return true;
        }
    }

    bool CheckFbxHeader(const std::string& aPath, std::string& aReason)
    {
        std::error_code error;
        // The error_code overload keeps file_size from throwing; the error is checked after the
        // read, together with an empty read.
        const uint64_t fileSize = std::filesystem::file_size(aPath, error);
        std::ifstream file(aPath, std::ios::binary);
        // Zero-initialised, so bytes past a short read are zero rather than indeterminate.
        std::array<unsigned char, TEXT_PROBE_SIZE> header{};
        file.read(reinterpret_cast<char*>(header.data()), header.size());
        // A full read leaves the stream good; a file shorter than 64 bytes sets failbit, and
        // gcount gives how many bytes arrived.
        const size_t read = file ? header.size() : static_cast<size_t>(file.gcount());
        if (error || read == 0)
        {
            aReason = error ? "cannot be read" : "is empty";
            return false;
        }
        if (read >= BINARY_MAGIC_SIZE && std::memcmp(header.data(), BINARY_MAGIC, BINARY_MAGIC_SIZE) == 0)
        {
            // The header must reach at least the first four bytes of the first-record field, 31
            // bytes in all.
            if (read < FIRST_RECORD_OFFSET + 4)
            {
                aReason = "binary FBX header is cut short";
                return false;
            }
            // Any non-zero byte-order flag is taken as big-endian.
            const bool bigEndian = header[BYTE_ORDER_OFFSET] != 0;
            const uint64_t version = ReadUnsigned(header.data() + VERSION_OFFSET, 4, bigEndian);
            // The version picks the field width: for example, 7400 reads a 4-byte end offset,
            // while 7500 and above read 8 bytes.
            const size_t offsetSize = version >= WIDE_RECORD_VERSION ? 8 : 4;
            const uint64_t firstRecordEnd = ReadUnsigned(header.data() + FIRST_RECORD_OFFSET, offsetSize, bigEndian);
            if (firstRecordEnd > fileSize)
            {
                // For example, "its first record declares 5000 bytes but the file holds 3000"; an
                // end equal to the size passes.
                aReason = "its first record declares " + std::to_string(firstRecordEnd) + " bytes but the file holds " + std::to_string(fileSize);
                return false;
            }
            return true;
        }
        // With no binary signature, only the bytes read (at most 64) are tested as text; later
        // content is never examined.
        if (!IsText(header.data(), read))
        {
            aReason = "is neither a binary nor a text FBX file";
            return false;
        }
        return true;
    }
}

/*
 * Parses DDS textures into a DdsImage that holds one pixel buffer and a table of surfaces, one per
 * face and mip level. ReadDds checks the magic and the header size fields. It takes the pixel
 * format from the DX10 extended header or from the legacy pixel-format block, then checks the
 * dimensions, cube faces and mip count. It lays out the surfaces and confirms the file holds all
 * their bytes. Loading from disk runs it twice: once on the headers alone with no image, as
 * ReadWholeFile's header check, then on the whole file through LoadDdsFromMemory, which copies the
 * pixels and applies the sRGB mode. All fields are read little-endian on any host.
 */
#include "mire/loaders/DdsLoader.h"

#include "Platform/file/WholeFile.h"

#include <bit>
#include <cstring>

namespace Vela
{
    namespace
    {
        // Width and height must each lie in 1..MAX_DIMENSION. This is checked only after the
        // format has been accepted, so a format error is reported first.
        constexpr uint32_t MAX_DIMENSION = 16384;
        constexpr size_t MAIN_HEADER_END = 128;  // magic + 124-byte header
        constexpr size_t EXTENDED_HEADER_SIZE = 20;

        constexpr uint32_t FLAG_MIPMAP_COUNT = 0x20000;
        constexpr uint32_t PIXEL_ALPHA = 0x1;
        constexpr uint32_t PIXEL_FOURCC = 0x4;
        constexpr uint32_t PIXEL_RGB = 0x40;
        constexpr uint32_t CAPS2_CUBEMAP = 0x200;
        constexpr uint32_t CAPS2_ALL_FACES = 0xFC00;
        constexpr uint32_t CAPS2_VOLUME = 0x200000;
        constexpr uint32_t MISC_TEXTURECUBE = 0x4;
        constexpr uint32_t DIMENSION_TEXTURE1D = 2;
        constexpr uint32_t DIMENSION_TEXTURE2D = 3;

        // Packs four characters with the first in the lowest byte, matching how ReadU32 reads the
        // fourCC field. The fifth array element is the literal's terminator and is ignored.
        constexpr uint32_t FourCC(const char (&aText)[5])
        {
            return uint32_t(uint8_t(aText[0])) | uint32_t(uint8_t(aText[1])) << 8 | uint32_t(uint8_t(aText[2])) << 16 |
                   uint32_t(uint8_t(aText[3])) << 24;
        }

        // Copies 4 bytes so that no alignment is needed, and swaps them on big-endian hosts. The
        // caller must already have checked that someBytes holds anOffset + 4 bytes.
        uint32_t ReadU32(std::span<const uint8_t> someBytes, size_t anOffset)
        {
            uint32_t value = 0;
            std::memcpy(&value, someBytes.data() + anOffset, 4);
            if constexpr (std::endian::native == std::endian::big)
                value = ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) | (value >> 24);
            return value;
        }

        // Formats written with a DX10 header; typeless ones read as their UNORM twin.
        PixelFormat FromDxgi(uint32_t aFormat)
        {
            switch (aFormat)
            {
            case 27: return PixelFormat::R8G8B8A8_UNORM;
            case 70: return PixelFormat::BC1_UNORM;
            case 73: return PixelFormat::BC2_UNORM;
            case 76: return PixelFormat::BC3_UNORM;
            case 79: return PixelFormat::BC4_UNORM;
            case 82: return PixelFormat::BC5_UNORM;
            case 90: return PixelFormat::B8G8R8A8_UNORM;
            case 92: return PixelFormat::B8G8R8X8_UNORM;
            case 94: return PixelFormat::BC6H_UF16;
            case 97: return PixelFormat::BC7_UNORM;
            // These codes are returned as their own numeric value cast to PixelFormat, which
            // relies on PixelFormat using the same numbering for them. Any code not listed is
            // Unknown.
            case 28: case 29: case 71: case 72: case 74: case 75: case 77: case 78: case 80: case 81:
            case 83: case 84: case 87: case 88: case 91: case 93: case 95: case 96: case 98: case 99:
                return static_cast<PixelFormat>(aFormat);
            default:
                return PixelFormat::Unknown;
            }
        }

        // Formats described by the old DX9 pixel-format block.
        PixelFormat FromLegacy(std::span<const uint8_t> someBytes, bool& aNeedsOpaqueAlpha)
        {
            // Offsets 80 and 84 are the pixel-format flags and fourCC inside the 128-byte main
            // header. aNeedsOpaqueAlpha is cleared first, so every return leaves it defined.
            const uint32_t flags = ReadU32(someBytes, 80);
            const uint32_t fourCC = ReadU32(someBytes, 84);
            aNeedsOpaqueAlpha = false;
            // A fourCC block is matched by name only. An unlisted name is Unknown rather than
            // falling through to the mask checks.
            if (flags & PIXEL_FOURCC)
            {
                if (fourCC == FourCC("DXT1")) return PixelFormat::BC1_UNORM;
                if (fourCC == FourCC("DXT2") || fourCC == FourCC("DXT3")) return PixelFormat::BC2_UNORM;
                if (fourCC == FourCC("DXT4") || fourCC == FourCC("DXT5")) return PixelFormat::BC3_UNORM;
                if (fourCC == FourCC("ATI1") || fourCC == FourCC("BC4U")) return PixelFormat::BC4_UNORM;
                if (fourCC == FourCC("BC4S")) return PixelFormat::BC4_SNORM;
                if (fourCC == FourCC("ATI2") || fourCC == FourCC("BC5U")) return PixelFormat::BC5_UNORM;
                if (fourCC == FourCC("BC5S")) return PixelFormat::BC5_SNORM;
                return PixelFormat::Unknown;
            }
            // Uncompressed data is accepted only at 32 bits per pixel and in one of two byte
            // orders, told apart by the channel masks at 92..100. The alpha mask at 104 counts
            // only when the alpha flag is set.
            if (!(flags & PIXEL_RGB) || ReadU32(someBytes, 88) != 32)
                return PixelFormat::Unknown;
            const uint32_t red = ReadU32(someBytes, 92);
            const uint32_t green = ReadU32(someBytes, 96);
            const uint32_t blue = ReadU32(someBytes, 100);
            const uint32_t alpha = (flags & PIXEL_ALPHA) ? ReadU32(someBytes, 104) : 0;
            // Red in the lowest byte. A full alpha mask gives R8G8B8A8 as stored. No alpha flag
            // gives alpha 0, which sets needsOpaqueAlpha and still returns R8G8B8A8. Any other
            // alpha mask is Unknown.
            if (red == 0x000000FF && green == 0x0000FF00 && blue == 0x00FF0000)
            {
                // RGBX has no format of its own: keep the bytes and make the fourth one opaque.
                aNeedsOpaqueAlpha = alpha == 0;
                return alpha == 0xFF000000 || alpha == 0 ? PixelFormat::R8G8B8A8_UNORM : PixelFormat::Unknown;
            }
            // Red in the third byte: BGRA with a full alpha mask, BGRX with none. Any other alpha
            // mask falls through to Unknown.
            if (red == 0x00FF0000 && green == 0x0000FF00 && blue == 0x000000FF)
            {
                if (alpha == 0xFF000000) return PixelFormat::B8G8R8A8_UNORM;
                if (alpha == 0) return PixelFormat::B8G8R8X8_UNORM;
            }
            return PixelFormat::Unknown;
        }

        // Counts the levels of a full chain that halves the larger side down to 1. For example,
        // 256x64 walks 256, 128, ..., 2, 1, giving 9.
        uint32_t FullMipCount(uint32_t aWidth, uint32_t aHeight)
        {
            uint32_t count = 1;
            for (uint32_t size = aWidth > aHeight ? aWidth : aHeight; size > 1; size /= 2)
                ++count;
            return count;
        }
    }

    namespace
    {
    // Reads the headers in someBytes and checks that a file of aFileSize bytes holds the pixels they
    // declare; with anImage, someBytes is the whole file and its pixels are taken.
    bool ReadDds(std::span<const uint8_t> someBytes, uint64_t aFileSize, TextureSrgbMode aMode, DdsImage* anImage, std::string& anError)
    {
        // The checks run in order of what they need: magic first, then the full 128-byte main
        // header, before any offset inside it is read.
        if (someBytes.size() < 4 || std::memcmp(someBytes.data(), "DDS ", 4) != 0)
        {
            anError = "not a DDS file (no DDS magic)";
            return false;
        }
        if (someBytes.size() < MAIN_HEADER_END)
        {
            anError = "DDS header is cut short";
            return false;
        }
        // Offset 4 holds the header size and offset 76 the pixel-format block size. Requiring
        // exactly 124 and 32 refuses other layouts before the fields after them are trusted.
        if (ReadU32(someBytes, 4) != 124 || ReadU32(someBytes, 76) != 32)
        {
            anError = "DDS header has the wrong size fields";
            return false;
        }

        const uint32_t height = ReadU32(someBytes, 12);
        const uint32_t width = ReadU32(someBytes, 16);
        // The count at offset 28 is used only when its flag is set, and a stored 0 means one
        // level. For example, flag set with 0 stored gives mipCount 1.
        uint32_t mipCount = (ReadU32(someBytes, 8) & FLAG_MIPMAP_COUNT) ? ReadU32(someBytes, 28) : 1;
        if (mipCount == 0)
            mipCount = 1;
        const uint32_t caps2 = ReadU32(someBytes, 112);

        PixelFormat format = PixelFormat::Unknown;
        bool needsOpaqueAlpha = false;
        bool isCube = false;
        size_t dataOffset = MAIN_HEADER_END;

        // A DX10 fourCC means a 20-byte extended header follows at offset 128, so the pixels start
        // at 148 instead of 128.
        const bool extended = (ReadU32(someBytes, 80) & PIXEL_FOURCC) && ReadU32(someBytes, 84) == FourCC("DX10");
        if (extended)
        {
            if (someBytes.size() < MAIN_HEADER_END + EXTENDED_HEADER_SIZE)
            {
                anError = "DDS extended header is cut short";
                return false;
            }
            const uint32_t dxgiFormat = ReadU32(someBytes, 128);
            const uint32_t dimension = ReadU32(someBytes, 132);
            const uint32_t miscFlags = ReadU32(someBytes, 136);
            const uint32_t arraySize = ReadU32(someBytes, 140);
            format = FromDxgi(dxgiFormat);
            if (format == PixelFormat::Unknown)
            {
                anError = "unsupported DDS format " + std::to_string(dxgiFormat);
                return false;
            }
            // Arrays are refused. A 1D texture passes and is laid out like a 2D one using the
            // header's height.
            if ((dimension != DIMENSION_TEXTURE2D && dimension != DIMENSION_TEXTURE1D) || arraySize != 1)
            {
                anError = "only single 2D textures and cube maps are supported";
                return false;
            }
            // On this path the cube flag comes from miscFlags alone; caps2 is not consulted.
            isCube = (miscFlags & MISC_TEXTURECUBE) != 0;
            dataOffset += EXTENDED_HEADER_SIZE;
        }
        else
        {
            format = FromLegacy(someBytes, needsOpaqueAlpha);
            if (format == PixelFormat::Unknown)
            {
                anError = "unsupported DDS pixel format";
                return false;
            }
            // The legacy path reads caps2 instead. Volumes are refused, and a cube needs all six
            // face bits, not just some of them.
            if (caps2 & CAPS2_VOLUME)
            {
                anError = "volume textures are not supported";
                return false;
            }
            if (caps2 & CAPS2_CUBEMAP)
            {
                if ((caps2 & CAPS2_ALL_FACES) != CAPS2_ALL_FACES)
                {
                    anError = "cube maps need all six faces";
                    return false;
                }
                isCube = true;
            }
        }

        if (width == 0 || height == 0 || width > MAX_DIMENSION || height > MAX_DIMENSION)
        {
            anError = "DDS size " + std::to_string(width) + " x " + std::to_string(height) + " is out of range";
            return false;
        }
        if (isCube && width != height)
        {
            anError = "cube map faces must be square";
            return false;
        }
        // For example, a 256x64 file claiming 10 levels is refused, since only 9 exist.
        if (mipCount > FullMipCount(width, height))
        {
            anError = "DDS claims more mip levels than its size allows";
            return false;
        }

        // Surfaces are laid out face by face: every mip of face 0, then every mip of face 1, and
        // so on. Offsets are relative to the pixel start, and each level halves width and height
        // with a floor of 1, e.g. 4x2, then 2x1, then 1x1.
        const uint32_t faceCount = isCube ? 6 : 1;
        std::vector<DdsSurface> surfaces;
        surfaces.reserve(size_t(faceCount) * mipCount);
        size_t offset = 0;
        for (uint32_t face = 0; face < faceCount; ++face)
        {
            uint32_t mipWidth = width;
            uint32_t mipHeight = height;
            for (uint32_t mip = 0; mip < mipCount; ++mip)
            {
                const uint64_t size = SurfaceSize(format, mipWidth, mipHeight);
                surfaces.push_back({ offset, size_t(size), uint32_t(RowPitch(format, mipWidth)), mipWidth, mipHeight });
                offset += size_t(size);
                mipWidth = mipWidth > 1 ? mipWidth / 2 : 1;
                mipHeight = mipHeight > 1 ? mipHeight / 2 : 1;
            }
        }
        // offset now holds the total pixel byte count, and the file must have that many bytes
        // after dataOffset. In the header-only pass aFileSize is the real file's size, so a short
        // file is refused before its body is read.
        if (aFileSize - dataOffset < offset)
        {
            anError = "DDS pixel data is cut short (" + std::to_string(aFileSize - dataOffset) + " of " +
                      std::to_string(offset) + " bytes)";
            return false;
        }
        // Header-only calls stop here. someBytes then holds only headers, so the pixel copy below
        // must not run.
        if (!anImage)
            return true;

        // Any other mode keeps the format as the file declares it.
        if (aMode == TextureSrgbMode::ForceSrgb)
            format = ToSrgb(format);
        else if (aMode == TextureSrgbMode::IgnoreSrgb)
            format = ToLinear(format);

        anImage->myFormat = format;
        anImage->myWidth = width;
        anImage->myHeight = height;
        anImage->myMipCount = mipCount;
        anImage->myFaceCount = faceCount;
        anImage->myIsCubeMap = isCube;
        // Copies exactly the declared surfaces; any bytes after them are dropped.
        anImage->myPixels.assign(someBytes.begin() + dataOffset, someBytes.begin() + dataOffset + offset);
        anImage->mySurfaces = std::move(surfaces);
        // Sets every fourth byte to 0xFF. This is reached only for the RGBX legacy layout, whose
        // pixels are 4 bytes each.
        if (needsOpaqueAlpha)
        {
            for (size_t i = 3; i < anImage->myPixels.size(); i += 4)
                anImage->myPixels[i] = 0xFF;
        }
        return true;
    }
    }

    bool LoadDdsFromMemory(std::span<const uint8_t> someBytes, TextureSrgbMode aMode, DdsImage& anImage, std::string& anError)
    {
        // The buffer's length stands in for the file size, so the length check compares the data
        // against itself.
        return ReadDds(someBytes, someBytes.size(), aMode, &anImage, anError);
    }

    bool LoadDdsFromFile(const std::filesystem::path& aPath, TextureSrgbMode aMode, DdsImage& anImage, std::string& anError)
    {
        // The headers first: a file that is no DDS, or smaller than its headers declare, costs only them.
        const auto checkHeaders = [aMode](std::string_view aHeader, uint64_t aFileSize, std::string& aReason) {
            // Runs the header pass with no image, so nothing is allocated or copied.
            return ReadDds({ reinterpret_cast<const uint8_t*>(aHeader.data()), aHeader.size() }, aFileSize, aMode, nullptr, aReason);
        };
        std::string text;
        std::string reason;
        bool refusedByHeader = false;
        // refusedByHeader separates a DDS format error, reported as is, from a read failure, which
        // gets the path put in front of the reason.
        if (!Platform::ReadWholeFile(aPath, text, reason, MAIN_HEADER_END + EXTENDED_HEADER_SIZE, checkHeaders, refusedByHeader))
        {
            anError = refusedByHeader ? reason : aPath.string() + " " + reason;
            return false;
        }
        // The whole file is parsed again, this time taking its pixels.
        return LoadDdsFromMemory({ reinterpret_cast<const uint8_t*>(text.data()), text.size() }, aMode, anImage, anError);
    }
}

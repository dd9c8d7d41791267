/*
 * Tests the DDS loader on files built in memory by MakeDds from a DdsDescription, and on files on
 * disk through LoadDdsFromFile. The cases cover old-style formats chosen by channel masks, mip
 * chains and cube layouts with their offsets, the sRGB mode, and refusals with their reasons.
 * Every in-memory load goes through Load or Refusal. Load checks that the error string is empty
 * exactly when the load succeeds. Refusal checks that a refused load leaves the image format
 * Unknown.
 */
#include "DdsBuilder.h"

#include "mire/loaders/DdsLoader.h"
#include "Support/TestSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

using Vela::PixelFormat;
using Vela::TextureSrgbMode;
using VelaTest::DdsDescription;
using VelaTest::MakeDds;

namespace
{
    // The tests pass dxgiFormat 0 with a fourCC or masks for old-style headers, and a non-zero
    // format with an empty fourCC for extended ones.
    DdsDescription Describe(uint32_t aWidth, uint32_t aHeight, uint32_t aMipCount, bool aCube, uint32_t aDxgiFormat, const char* aFourCC)
    {
        DdsDescription description;
        description.width = aWidth;
        description.height = aHeight;
        description.mipCount = aMipCount;
        description.cube = aCube;
        description.dxgiFormat = aDxgiFormat;
        description.fourCC = aFourCC;
        return description;
    }

    bool Load(const std::vector<uint8_t>& someBytes, Vela::DdsImage& anImage, TextureSrgbMode aMode = TextureSrgbMode::AsStored)
    {
        std::string error;
        const bool loaded = Vela::LoadDdsFromMemory(someBytes, aMode, anImage, error);
        // Checked on every load, so each success also proves no error text was left behind and
        // each failure proves one was given.
        EXPECT_EQ(loaded, error.empty()) << error;
        return loaded;
    }

    std::string Refusal(const std::vector<uint8_t>& someBytes)
    {
        // A fresh image, so its format is the default Unknown and any write by a refused load
        // would show.
        Vela::DdsImage image;
        std::string error;
        EXPECT_FALSE(Vela::LoadDdsFromMemory(someBytes, TextureSrgbMode::AsStored, image, error));
        EXPECT_EQ(image.myFormat, PixelFormat::Unknown) << "a refused file must leave the image untouched";
        return error;
    }
}

TEST(DdsLoader, ReadsOldStyleUncompressedFormatsByTheirMasks)
{
    DdsDescription rgba = Describe(2, 2, 1, false, 0, "");
    // The red mask in the low byte means bytes lie R, G, B, A in memory, which the loader maps to
    // R8G8B8A8.
    rgba.redMask = 0xFF; rgba.greenMask = 0xFF00; rgba.blueMask = 0xFF0000; rgba.alphaMask = 0xFF000000;
    Vela::DdsImage image;
    // 2x2 pixels at 4 bytes each is 16 bytes of payload; byte 5 reading 5 shows the payload comes
    // through in place.
    ASSERT_TRUE(Load(MakeDds(rgba, 16), image));
    EXPECT_EQ(image.myFormat, PixelFormat::R8G8B8A8_UNORM);
    EXPECT_EQ(image.myPixels.size(), 16u);
    EXPECT_EQ(image.myPixels[5], 5);

    DdsDescription bgra = rgba;
    bgra.redMask = 0xFF0000; bgra.blueMask = 0xFF;
    ASSERT_TRUE(Load(MakeDds(bgra, 16), image));
    EXPECT_EQ(image.myFormat, PixelFormat::B8G8R8A8_UNORM);

    DdsDescription bgrx = bgra;
    bgrx.alphaMask = 0;
    ASSERT_TRUE(Load(MakeDds(bgrx, 16), image));
    EXPECT_EQ(image.myFormat, PixelFormat::B8G8R8X8_UNORM);

    // RGBX has no format of its own: the fourth byte becomes opaque.
    DdsDescription rgbx = rgba;
    rgbx.alphaMask = 0;
    ASSERT_TRUE(Load(MakeDds(rgbx, 16), image));
    EXPECT_EQ(image.myFormat, PixelFormat::R8G8B8A8_UNORM);
    // Only the fourth byte of each pixel changes: byte 3 becomes 0xFF while byte 2 keeps its
    // value.
    EXPECT_EQ(image.myPixels[3], 0xFF);
    EXPECT_EQ(image.myPixels[2], 2);
}

TEST(DdsLoader, MipChainOfBlockCompressedTextureHasBlockSizedLevels)
{
    // 16x8 DXT1: 4x2 blocks (64 bytes), 2x1 (16), 1x1 (8), 1x1 (8), 1x1 (8).
    DdsDescription description = Describe(16, 8, 5, false, 0, "DXT1");
    Vela::DdsImage image;
    ASSERT_TRUE(Load(MakeDds(description, 64 + 16 + 8 + 8 + 8), image));
    EXPECT_EQ(image.myFormat, PixelFormat::BC1_UNORM);
    ASSERT_EQ(image.mySurfaces.size(), 5u);
    EXPECT_EQ(image.GetSurface(0, 0).mySize, 64u);
    // Row pitch counts block rows: 16 pixels wide is 4 blocks of 8 bytes, so 32.
    EXPECT_EQ(image.GetSurface(0, 0).myRowPitch, 32u);
    EXPECT_EQ(image.GetSurface(0, 1).myOffset, 64u);
    // Surface width and height are the mip's pixel size, not rounded up to whole blocks.
    EXPECT_EQ(image.GetSurface(0, 1).myWidth, 8u);
    EXPECT_EQ(image.GetSurface(0, 1).myHeight, 4u);
    EXPECT_EQ(image.GetSurface(0, 4).myWidth, 1u);
    // Level 4 is 1x1 pixels but still takes a whole 8-byte block.
    EXPECT_EQ(image.GetSurface(0, 4).mySize, 8u);

    // Each case is 4x4, a single block, so blockBytes is the whole payload: 8 bytes for DXT1 and
    // ATI1 layouts, 16 for the rest.
    const struct { const char* code; PixelFormat format; size_t blockBytes; } fourCCs[] = {
        { "DXT3", PixelFormat::BC2_UNORM, 16 }, { "DXT5", PixelFormat::BC3_UNORM, 16 },
        { "ATI1", PixelFormat::BC4_UNORM, 8 },  { "ATI2", PixelFormat::BC5_UNORM, 16 },
    };
    for (const auto& entry : fourCCs)
    {
        DdsDescription single = Describe(4, 4, 1, false, 0, entry.code);
        ASSERT_TRUE(Load(MakeDds(single, entry.blockBytes), image)) << entry.code;
        EXPECT_EQ(image.myFormat, entry.format) << entry.code;
    }
}

TEST(DdsLoader, ExtendedHeaderCubeMapHasSixFacesEachWithItsMips)
{
    // BC7 cube map 8x8 with 4 mips: 64 + 16 + 16 + 16 bytes per face.
    DdsDescription description = Describe(8, 8, 4, true, 98, "");
    Vela::DdsImage image;
    ASSERT_TRUE(Load(MakeDds(description, 6 * 112), image));
    EXPECT_TRUE(image.myIsCubeMap);
    EXPECT_EQ(image.myFaceCount, 6u);
    EXPECT_EQ(image.myFormat, PixelFormat::BC7_UNORM);
    // Faces lie one after another, each with its whole mip chain, so face 1 starts at 112.
    EXPECT_EQ(image.GetSurface(1, 0).myOffset, 112u);
    // Face 5, mip 3: 5 × 112 for the earlier faces plus 64 + 16 + 16 for mips 0 to 2, giving 656.
    EXPECT_EQ(image.GetSurface(5, 3).myOffset, 5 * 112u + 96u);

    // Old-style cube maps need all six faces.
    DdsDescription oldCube = Describe(4, 4, 1, true, 0, "DXT1");
    // One 8-byte DXT1 block per 4x4 face, six faces.
    ASSERT_TRUE(Load(MakeDds(oldCube, 6 * 8), image));
    EXPECT_EQ(image.myFaceCount, 6u);
    auto partial = MakeDds(oldCube, 6 * 8);
    partial[112] = 0x00; // caps2: cube flag without the face bits
    partial[113] = 0x02;
    EXPECT_NE(Refusal(partial).find("six faces"), std::string::npos);
}

TEST(DdsLoader, SrgbModeForcesOrStripsTheSrgbVariant)
{
    DdsDescription unorm = Describe(4, 4, 1, false, 71, "");
    DdsDescription srgb = Describe(4, 4, 1, false, 99, "");
    Vela::DdsImage image;
    // One 4x4 block is 8 bytes for this format and 16 for the BC7 ones below.
    ASSERT_TRUE(Load(MakeDds(unorm, 8), image, TextureSrgbMode::ForceSrgb));
    EXPECT_EQ(image.myFormat, PixelFormat::BC1_UNORM_SRGB);
    ASSERT_TRUE(Load(MakeDds(srgb, 16), image, TextureSrgbMode::IgnoreSrgb));
    EXPECT_EQ(image.myFormat, PixelFormat::BC7_UNORM);
    ASSERT_TRUE(Load(MakeDds(srgb, 16), image, TextureSrgbMode::AsStored));
    EXPECT_EQ(image.myFormat, PixelFormat::BC7_UNORM_SRGB);
    // Formats without an sRGB twin stay as they are.
    DdsDescription bc5 = Describe(4, 4, 1, false, 83, "");
    ASSERT_TRUE(Load(MakeDds(bc5, 16), image, TextureSrgbMode::ForceSrgb));
    EXPECT_EQ(image.myFormat, PixelFormat::BC5_UNORM);
    // Typeless storage reads as its UNORM twin.
    DdsDescription typeless = Describe(4, 4, 1, false, 27, "");
    // 4x4 pixels at 4 bytes each is 64 bytes.
    ASSERT_TRUE(Load(MakeDds(typeless, 64), image, TextureSrgbMode::ForceSrgb));
    EXPECT_EQ(image.myFormat, PixelFormat::R8G8B8A8_UNORM_SRGB);
}

TEST(DdsLoader, RefusesBrokenFilesWithAReason)
{
    DdsDescription good = Describe(8, 8, 4, false, 0, "DXT5");
    const auto complete = MakeDds(good, 64 + 16 + 16 + 16);

    // Three bytes cannot even hold the magic.
    EXPECT_FALSE(Refusal({ 'D', 'D', 'S' }).empty());
    auto wrongMagic = complete;
    wrongMagic[0] = 'X';
    EXPECT_NE(Refusal(wrongMagic).find("magic"), std::string::npos);
    auto truncated = complete;
    // One byte short of the last mip's block.
    truncated.resize(truncated.size() - 1);
    EXPECT_NE(Refusal(truncated).find("cut short"), std::string::npos);
    // From here on each file carries enough payload, so the refusals come from a header field, not
    // a cut-short file.
    EXPECT_FALSE(Refusal(MakeDds(Describe(4, 4, 4, false, 0, "DXT1"), 1000)).empty());
    EXPECT_FALSE(Refusal(MakeDds(Describe(0, 4, 1, false, 0, "DXT1"), 8)).empty());
    EXPECT_FALSE(Refusal(MakeDds(Describe(20000, 4, 1, false, 0, "DXT1"), 8)).empty());
    EXPECT_FALSE(Refusal(MakeDds(Describe(4, 4, 1, false, 0, "ABCD"), 64)).empty());
    EXPECT_FALSE(Refusal(MakeDds(Describe(4, 4, 1, false, 2, ""), 256)).empty());
    // A width and height whose block sizes overflow 32 bits must not wrap into a small size.
    EXPECT_FALSE(Refusal(MakeDds(Describe(16384, 16384, 1, false, 28, ""), 64)).empty());

    Vela::DdsImage image;
    std::string error;
    // The file loader puts the path and a space before the reason.
    EXPECT_FALSE(Vela::LoadDdsFromFile("/no/such/file.dds", TextureSrgbMode::AsStored, image, error));
    EXPECT_EQ(error, "/no/such/file.dds not found");
    // A folder opens like a file on this system, and its read throws from the file buffer.
    const VelaTest::TempDirectory folder;
    std::filesystem::create_directories(folder.Path() / "T_Folder_C.dds");
    bool loaded = true;
    // Wrapped in EXPECT_NO_THROW because this is the case where the file buffer throws; the loader
    // must turn it into a false return.
    EXPECT_NO_THROW(loaded = Vela::LoadDdsFromFile(folder.Path() / "T_Folder_C.dds", TextureSrgbMode::AsStored, image, error));
    EXPECT_FALSE(loaded);
    EXPECT_NE(error.find("is a folder, not a file"), std::string::npos) << error;

    // Garbage of 256 MiB (sparse, so nothing is written) is refused by its first bytes, and so is a header
    // that declares more pixels than the file holds.
    const auto garbage = folder.Path() / "T_Garbage_C.dds";
    // Write returns the file's path; only the leading "garbage" is ever read, so the header check
    // keeps the test quick.
    std::filesystem::resize_file(folder.Write("T_Garbage_C.dds", "garbage"), 256u << 20);
    EXPECT_FALSE(Vela::LoadDdsFromFile(garbage, TextureSrgbMode::AsStored, image, error));
    EXPECT_EQ(error, "not a DDS file (no DDS magic)");
    // 16384x16384 DXT5 is 4096 × 4096 blocks of 16 bytes, so 268435456 bytes declared; the file is
    // then grown to 64 MiB.
    const auto header = MakeDds(Describe(16384, 16384, 1, false, 0, "DXT5"), 16);
    std::filesystem::resize_file(folder.Write("T_Short_C.dds", std::string(header.begin(), header.end())), 64u << 20);
    EXPECT_FALSE(Vela::LoadDdsFromFile(folder.Path() / "T_Short_C.dds", TextureSrgbMode::AsStored, image, error));
    // 67108864 file bytes minus the 128-byte header leaves 67108736 of pixel data, refused from
    // the header without the bulk read.
    EXPECT_EQ(error, "DDS pixel data is cut short (67108736 of 268435456 bytes)");
}

/*
 * Tests the Targa and PNG loaders on files written into a temporary folder. Targa files are built
 * byte by byte by MakeTarga. PNG files come from a builder that can add a colour-space chunk. The
 * Targa cases check row order, channel order, skipping of the ID field, and refusals that give a
 * null image, with a missing file raising one assertion. The PNG cases check how the sRGB flag
 * follows the file or the mode, that pixels widen to RGBA, and that refusals give a reason,
 * including a declared size larger than the file can hold.
 */
#include "PngBuilder.h"

#include "mire/loaders/PngLoader.h"
#include "mire/loaders/TgaLoader.h"

#include "Support/AssertionCapture.h"
#include "Support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
    // A Targa file whose pixel (row r from the bottom, column c) has BGRA bytes (c, r, 200, 255).
    std::string MakeTarga(uint16_t aWidth, uint16_t aHeight, uint8_t aBits = 32, uint8_t aType = 2, const std::string& anId = "")
    {
        // Byte 0 is the ID length, byte 2 the image type, bytes 12 to 15 width and height
        // little-endian, and byte 16 the bits per pixel; 8 in byte 17 gives eight alpha bits with
        // the top-left origin bit clear.
        std::string bytes(18, '\0');
        bytes[0] = char(anId.size());
        bytes[2] = char(aType);
        bytes[12] = char(aWidth & 0xFF);
        bytes[13] = char(aWidth >> 8);
        bytes[14] = char(aHeight & 0xFF);
        bytes[15] = char(aHeight >> 8);
        bytes[16] = char(aBits);
        bytes[17] = 8;
        bytes += anId;
        // Rows are written bottom first as stored, each pixel as B = column, G = row, R = 200, A =
        // 255.
        for (uint16_t row = 0; row < aHeight; ++row)
            for (uint16_t column = 0; column < aWidth; ++column)
                bytes += std::string{ char(column), char(row), char(200), char(255) };
        return bytes;
    }

    std::unique_ptr<Vela::TargaImage> LoadTarga(const std::filesystem::path& aPath)
    {
        // The loader takes a wide C string; the temporary wstring lives until the full expression
        // ends, so c_str stays valid for the call.
        return Vela::LoadTargaImage(aPath.wstring().c_str());
    }

    // A 2x2 picture: red, green / blue, white.
    std::string MakePng(VelaTest::ColourSpaceChunk aChunk)
    {
        // Three bytes per pixel, rows top to bottom: red, green, then blue, white.
        const std::string rgb = { char(255), 0, 0, 0, char(255), 0, 0, 0, char(255), char(255), char(255), char(255) };
        return VelaTest::MakePng(2, 2, rgb, aChunk);
    }
}

TEST(TargaLoader, ComesOutTopRowFirstInRgbaOrder)
{
    VelaTest::TempDirectory folder;
    const auto image = LoadTarga(folder.Write("picture.tga", MakeTarga(3, 2)));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->myWidth, 3);
    EXPECT_EQ(image->myHeight, 2);
    EXPECT_EQ(image->myBitsPerPixel, 32);
    // 3 × 2 pixels at 4 bytes each is 24 bytes.
    ASSERT_EQ(image->myPixels.size(), 3u * 2u * 4u);
    // First row in memory is the file's last (top) row: r = 1. Bytes swapped to R, G, B, A.
    EXPECT_EQ(image->myPixels[0], 200);
    EXPECT_EQ(image->myPixels[1], 1);
    EXPECT_EQ(image->myPixels[2], 0);
    EXPECT_EQ(image->myPixels[3], 255);
    EXPECT_EQ(image->myPixels[3 * 4 + 1], 0); // second row: r = 0
    // Pixel 2 of the top row; its third byte, blue after the swap, holds the column number.
    EXPECT_EQ(image->myPixels[2 * 4 + 2], 2); // column 2
}

TEST(TargaLoader, SkipsTheImageIdField)
{
    VelaTest::TempDirectory folder;
    // The 12-byte ID sits between header and pixels; if it were not skipped, the first pixel would
    // read its text.
    const auto image = LoadTarga(folder.Write("named.tga", MakeTarga(2, 2, 32, 2, "made by hand")));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->myPixels[0], 200);
    EXPECT_EQ(image->myPixels[1], 1);
}

TEST(TargaLoader, RefusesWhatItCannotReadWithoutReadingGarbage)
{
    VelaTest::TempDirectory folder;
    // 24-bit pixels, image type 10 (run-length), then a zero width, each refused.
    EXPECT_FALSE(LoadTarga(folder.Write("rgb.tga", MakeTarga(2, 2, 24))));
    EXPECT_FALSE(LoadTarga(folder.Write("rle.tga", MakeTarga(2, 2, 32, 10))));
    EXPECT_FALSE(LoadTarga(folder.Write("empty.tga", MakeTarga(0, 2))));
    std::string huge = MakeTarga(1, 1);
    // Only the width bytes change, so the file still holds a single pixel.
    huge[12] = char(0x01);
    huge[13] = char(0x41); // 16641 wide
    EXPECT_FALSE(LoadTarga(folder.Write("huge.tga", huge)));
    std::string cut = MakeTarga(4, 4);
    // Removing 5 bytes cuts into the last pixel.
    cut.resize(cut.size() - 5);
    EXPECT_FALSE(LoadTarga(folder.Write("cut.tga", cut)));
    EXPECT_FALSE(LoadTarga(folder.Write("header.tga", "short")));

    VelaTest::AssertionCapture capture;
    EXPECT_FALSE(LoadTarga(folder.Path() / "missing.tga"));
    // A missing file is reported through exactly one assertion as well as a null return.
    EXPECT_EQ(capture.Count(), 1u);
}

TEST(PngLoader, ColourSpaceFollowsTheFileInStoredModeAndTheModeOtherwise)
{
    VelaTest::TempDirectory folder;
    const auto plain = folder.Write("plain.png", MakePng(VelaTest::ColourSpaceChunk::None));
    const auto srgb = folder.Write("srgb.png", MakePng(VelaTest::ColourSpaceChunk::Srgb));
    const auto gamma = folder.Write("gamma.png", MakePng(VelaTest::ColourSpaceChunk::Gamma22));
    const auto linear = folder.Write("linear.png", MakePng(VelaTest::ColourSpaceChunk::GammaLinear));

    // Asserts success, so each myIsSrgb check below looks at a decoded image.
    auto load = [](const std::filesystem::path& aPath, Vela::TextureSrgbMode aMode) {
        Vela::RgbaImage image;
        std::string error;
        EXPECT_TRUE(Vela::LoadPngImage(aPath, aMode, image, error)) << error;
        return image;
    };
    EXPECT_FALSE(load(plain, Vela::TextureSrgbMode::AsStored).myIsSrgb);
    EXPECT_TRUE(load(srgb, Vela::TextureSrgbMode::AsStored).myIsSrgb);
    // A 2.2 gamma chunk counts as sRGB in stored mode; a linear gamma chunk does not.
    EXPECT_TRUE(load(gamma, Vela::TextureSrgbMode::AsStored).myIsSrgb);
    EXPECT_FALSE(load(linear, Vela::TextureSrgbMode::AsStored).myIsSrgb);
    EXPECT_TRUE(load(plain, Vela::TextureSrgbMode::ForceSrgb).myIsSrgb);
    EXPECT_FALSE(load(srgb, Vela::TextureSrgbMode::IgnoreSrgb).myIsSrgb);

    // Pixels come out as stored (no gamma conversion), RGB widened to opaque RGBA.
    const Vela::RgbaImage image = load(linear, Vela::TextureSrgbMode::AsStored);
    ASSERT_EQ(image.myWidth, 2u);
    ASSERT_EQ(image.myHeight, 2u);
    // Each RGB triple from MakePng gains an alpha of 255.
    const std::vector<uint8_t> expected = { 255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255 };
    EXPECT_EQ(image.myPixels, expected);
}

TEST(PngLoader, RefusesCorruptFilesWithAReason)
{
    VelaTest::TempDirectory folder;
    std::string broken = MakePng(VelaTest::ColourSpaceChunk::None);
    // Half the file plus 10 bytes cuts it partway.
    broken.resize(broken.size() / 2 + 10);
    const auto brokenPath = folder.Write("broken.png", broken);
    const auto notPng = folder.Write("text.png", "hello, world");

    Vela::RgbaImage image;
    // Set beforehand so that any write by a failed decode would show.
    image.myWidth = 77;
    std::string error;
    EXPECT_FALSE(Vela::LoadPngImage(brokenPath, Vela::TextureSrgbMode::AsStored, image, error));
    EXPECT_FALSE(error.empty());
    EXPECT_EQ(image.myWidth, 77u) << "a failed decode leaves the caller's image alone";
    error.clear();
    EXPECT_FALSE(Vela::LoadPngImage(notPng, Vela::TextureSrgbMode::AsStored, image, error));
    EXPECT_NE(error.find("not a PNG"), std::string::npos);
    EXPECT_FALSE(Vela::IsPngFile(folder.Path() / "missing.png"));

    // 16000 x 16000 declared in a file of a few hundred bytes: refused before a gigabyte of pixels is taken.
    std::string oneRow = VelaTest::MakePng(16000, 1, std::string(48000, '\x10'), VelaTest::ColourSpaceChunk::None);
    // 8 signature bytes and the 4-byte length put the chunk type at 12; type plus 13 data bytes is
    // 17, and height sits at offset 8, after the type and width.
    std::string ihdr = oneRow.substr(12, 17);
    // 0x3e80 is 16000.
    ihdr.replace(8, 4, std::string{ 0, 0, char(0x3e), char(0x80) }); // height 16000
    std::string patched = oneRow.substr(0, 8);
    VelaTest::PutPngChunk(patched, "IHDR", ihdr.substr(4));
    // 8 + 4 + 4 + 13 + 4 = 33 bytes of signature and IHDR chunk; the original chunks after it
    // follow the patched header.
    const auto claimsMore = folder.Write("claims-more.png", patched + oneRow.substr(33));
    EXPECT_FALSE(Vela::LoadPngImage(claimsMore, Vela::TextureSrgbMode::AsStored, image, error));
    // 16000 × 16000 × 4 bytes is 1024000000, against one row of data in the file.
    EXPECT_NE(error.find("the declared size is more than the file can hold"), std::string::npos) << error;
}

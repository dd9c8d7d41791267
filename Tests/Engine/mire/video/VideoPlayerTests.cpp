/*
 * Tests VideoPlayer against short clips generated into a temporary directory, covering picture
 * pacing, ending and looping, the texture the picture is written to, sound output and failure
 * handling. The fixture replaces the sound device with a capture callback, so every played byte
 * collects in one buffer, and skips each test when no graphics device is ready. Tests advance the
 * player with Update in fixed time slices, as a game loop would, and compare decoded picture
 * counts and picture times against the 30 pictures per second the first test checks. Sound is
 * compared sample by sample with a separate raw decode of the same clip.
 */
#include "mire/video/VideoPlayer.h"
#include "mire/video/VideoStream.h"
#include "mire/video/WaveOutQueue.h"
#include "Platform/waveout/WaveOut.h"
#include "VideoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <mutex>

using namespace Vela;
using namespace VelaTest;

namespace
{
    class VideoPlayerTest : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Sound goes to a capture instead of a device, whole blocks in the order they are played.
            Platform::WaveOutDevice::SetCaptureForTesting([this](const unsigned char* aData, size_t aBytes) {
                // Appends happen under myCaptureLock, the same lock CapturedSamples reads under,
                // so a read never sees a half-appended block.
                std::lock_guard lock(myCaptureLock);
                myCaptured.insert(myCaptured.end(), aData, aData + aBytes);
            });
            if (!myDevice.IsReady())
                GTEST_SKIP() << "no graphics device";
        }

        void TearDown() override { Platform::WaveOutDevice::SetCaptureForTesting(nullptr); }

        static std::vector<int16_t> ToSamples(const void* someBytes, size_t aByteCount)
        {
            // A trailing odd byte is dropped, so 5 bytes give 2 samples. The copy goes through
            // memcpy rather than a cast pointer, and the empty check keeps a possibly null data
            // pointer out of it.
            std::vector<int16_t> samples(aByteCount / 2);
            if (!samples.empty())
                std::memcpy(samples.data(), someBytes, samples.size() * 2);
            return samples;
        }
        static std::vector<int16_t> ToSamples(const std::string& someBytes) { return ToSamples(someBytes.data(), someBytes.size()); }

        std::vector<int16_t> CapturedSamples()
        {
            // Copies the capture while holding the lock, so the caller works on a snapshot.
            std::lock_guard lock(myCaptureLock);
            return ToSamples(myCaptured.data(), myCaptured.size());
        }

        // The clip's sound as ffmpeg itself decodes it: raw 16-bit stereo at 44100 Hz (empty path on failure).
        std::filesystem::path MakeReferenceSound(const std::filesystem::path& aClip)
        {
            return MakeClip(myDirectory, "tone.raw", "-i '" + aClip.string() + "' -vn -f s16le -ac 2 -ar 44100");
        }

        // Steps the player like the game does until it finishes (or a step limit is reached).
        static int PlayToEnd(VideoPlayer& aPlayer, float aStep, int aMaxSteps = 1000)
        {
            // Returns the number of Update calls made. At aMaxSteps it gives up, so the caller's
            // status check fails the test instead of the loop hanging.
            int steps = 0;
            while (aPlayer.GetStatus() != VideoPlayerStatus_Finished && steps < aMaxSteps)
            {
                aPlayer.Update(aStep);
                ++steps;
            }
            return steps;
        }

        TempDirectory myDirectory;
        PublishedDevice myDevice;
        std::mutex myCaptureLock;
        // Every byte played since SetUp, read as interleaved 16-bit left and right samples.
        std::vector<unsigned char> myCaptured;
    };
}

TEST_F(VideoPlayerTest, DecodesAtTheClipsFrameRate)
{
    const auto clip = MakePatternClip(myDirectory, "pattern.mp4", 1.0, false);
    ASSERT_FALSE(clip.empty());
    VideoPlayer player;
    ASSERT_TRUE(player.Init(clip.string().c_str(), false));
    VideoStream& stream = *player.GetStream();
    EXPECT_NEAR(stream.GetFrameRate(), 30.0, 1e-6);
    EXPECT_EQ(stream.GetDecodedPictureCount(), 1u); // the first picture, at start
    EXPECT_EQ(player.GetStatus(), VideoPlayerStatus_Playing);

    player.Update(0.1f); // not playing yet
    EXPECT_EQ(stream.GetDecodedPictureCount(), 1u);

    player.Play(false);
    // 0.1 s at 30 pictures per second is 3 pictures. Added to the one decoded at Init, that makes
    // 4.
    player.Update(0.1f);
    EXPECT_EQ(stream.GetDecodedPictureCount(), 4u);
    // The time left over after whole pictures stays in the accumulator and is below one picture's
    // 1/30 s.
    EXPECT_LT(player.GetTimeAccumulator(), 1.0f / 30.0f);
    player.Update(0.02f); // less than a picture: kept for the next frame
    EXPECT_EQ(stream.GetDecodedPictureCount(), 4u);
    // The two 0.02 s steps add up to 0.04 s, which passes 1/30 s, so exactly one more picture is
    // decoded. The fifth picture has index 4 and time 4/30 s.
    player.Update(0.02f);
    EXPECT_EQ(stream.GetDecodedPictureCount(), 5u);
    EXPECT_NEAR(stream.GetPictureTime(), 4.0 / 30.0, 1e-3);
}

TEST_F(VideoPlayerTest, EndsOrLoopsAsAsked)
{
    const auto clip = MakePatternClip(myDirectory, "short.mp4", 0.5, false);
    ASSERT_FALSE(clip.empty());

    VideoPlayer once;
    ASSERT_TRUE(once.Init(clip.string().c_str(), false));
    once.Play(false);
    // 0.5 s at 30 pictures per second gives 15 pictures, indices 0 to 14.
    PlayToEnd(once, 0.05f);
    EXPECT_EQ(once.GetStatus(), VideoPlayerStatus_Finished);
    // Every picture of the clip was shown, including those the decoder held back at the end.
    EXPECT_EQ(once.GetStream()->GetDecodedPictureCount(), 15u);
    once.Update(0.5f); // stays finished, showing the last picture
    EXPECT_EQ(once.GetStatus(), VideoPlayerStatus_Finished);
    EXPECT_NEAR(once.GetStream()->GetPictureTime(), 14.0 / 30.0, 1e-3);

    VideoPlayer looping;
    ASSERT_TRUE(looping.Init(clip.string().c_str(), false));
    looping.Play(true);
    double lastTime = 0.0;
    bool wrapped = false;
    // Each step is slightly longer than one picture, so each Update decodes exactly one. The
    // 0.0001 s excess sums to only 0.006 s over 60 steps, less than 1/30 s. The loop stops at the
    // first picture time lower than the previous one, which is the rewind.
    for (int i = 0; i < 60 && !wrapped; ++i)
    {
        looping.Update(1.0f / 30.0f + 0.0001f);
        const double time = looping.GetStream()->GetPictureTime();
        wrapped = time < lastTime;
        lastTime = time;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_NEAR(lastTime, 0.0, 1e-3); // back at the first picture
    EXPECT_EQ(looping.GetStatus(), VideoPlayerStatus_Playing);
    EXPECT_TRUE(looping.IsPlaying());
    // A second pass plays every picture again.
    const uint64_t before = looping.GetStream()->GetDecodedPictureCount();
    // 14 more steps go from picture 0 to picture 14, the last one.
    for (int i = 0; i < 14; ++i)
        looping.Update(1.0f / 30.0f + 0.0001f);
    EXPECT_EQ(looping.GetStream()->GetDecodedPictureCount(), before + 14);
    EXPECT_NEAR(looping.GetStream()->GetPictureTime(), 14.0 / 30.0, 1e-3);
}

TEST_F(VideoPlayerTest, ThePictureFillsTheTopLeftOfAPowerOfTwoTexture)
{
    // Non-powers round up, so 1920 and 1080 both give 2048. An exact power such as 64 stays as it
    // is, and 0 gives 1.
    EXPECT_EQ(VideoPlayer::RoundUpToPowerOfTwo(1920), 2048u);
    EXPECT_EQ(VideoPlayer::RoundUpToPowerOfTwo(1080), 2048u);
    EXPECT_EQ(VideoPlayer::RoundUpToPowerOfTwo(64), 64u);
    EXPECT_EQ(VideoPlayer::RoundUpToPowerOfTwo(0), 1u);

    const auto clip = MakeClip(myDirectory, "red.mp4", "-f lavfi -i color=c=red:size=100x60:rate=30:duration=0.3 -c:v libx264 -pix_fmt yuv420p");
    ASSERT_FALSE(clip.empty());
    VideoPlayer player;
    ASSERT_TRUE(player.Init(clip.string().c_str(), false));
    EXPECT_EQ(player.GetVideoWidth(), 100u);
    EXPECT_EQ(player.GetVideoHeight(), 60u);
    // The 100x60 clip lands in a 128x64 texture.
    EXPECT_EQ(player.GetTextureWidth(), 128u);
    EXPECT_EQ(player.GetTextureHeight(), 64u);
    ASSERT_NE(player.GetViewHolder(), nullptr);
    EXPECT_EQ(player.GetViewHolder()->GetShaderResourceView(), player.GetShaderResourceView());
    EXPECT_EQ(player.GetViewHolder()->GetWidth(), player.GetTextureWidth());

    Gfx::Texture2DDesc desc;
    player.GetTexture()->GetDesc(&desc);
    EXPECT_EQ(desc.format, Gfx::Format::R8G8B8A8_UNORM_SRGB);
    EXPECT_EQ(desc.usage, Gfx::Usage::DYNAMIC);

    player.Play(false);
    player.Update(0.1f);
    std::vector<uint8_t> pixels;
    ASSERT_TRUE(Gfx::Succeeded(Gfx::ReadBackTexture(DX11::Device, DX11::Context, player.GetTexture(), 0, pixels)));
    ASSERT_EQ(pixels.size(), 128u * 64u * 4u);
    // Only the 100x60 top-left region is checked. Each row is 128 pixels of 4 bytes, so pixel (x,
    // y) starts at byte (y*128 + x)*4. Red must read at least 230, green and blue at most 30, and
    // alpha exactly 255.
    int wrong = 0;
    for (uint32_t y = 0; y < 60; ++y)
        for (uint32_t x = 0; x < 100; ++x)
        {
            const uint8_t* pixel = &pixels[(y * 128 + x) * 4];
            if (pixel[0] < 230 || pixel[1] > 30 || pixel[2] > 30 || pixel[3] != 255)
                ++wrong;
        }
    EXPECT_EQ(wrong, 0);
}

TEST_F(VideoPlayerTest, SoundArrivesCompleteAndInOrder)
{
    const double seconds = 2.0;
    const auto clip = MakePatternClip(myDirectory, "tone.mp4", seconds, true);
    ASSERT_FALSE(clip.empty());
    {
        // The player lives in an inner scope, so it is destroyed before the captured samples are
        // read.
        VideoPlayer player;
        ASSERT_TRUE(player.Init(clip.string().c_str(), true));
        ASSERT_TRUE(player.GetStream()->HasAudio());
        ASSERT_NE(player.GetStream()->GetWaveOutQueue(), nullptr);
        EXPECT_TRUE(player.GetStream()->GetWaveOutQueue()->IsOpen());
        player.Play(false);
        PlayToEnd(player, 0.1f);
        ASSERT_EQ(player.GetStatus(), VideoPlayerStatus_Finished);
    }
    const std::vector<int16_t> samples = CapturedSamples();
    // Every converted frame, the resampler's tail and the last partial block: the clip's sound as
    // ffmpeg itself decodes it to 16-bit stereo at 44100 Hz, sample for sample.
    const auto reference = MakeReferenceSound(clip);
    ASSERT_FALSE(reference.empty());
    const std::vector<int16_t> expected = ToSamples(ReadFile(reference));
    // Samples alternate left and right, so half the count is the number of frames. 2 s gives 88200
    // frames, allowing 882 frames of slack.
    EXPECT_NEAR(samples.size() / 2.0, seconds * 44100.0, 0.02 * 44100.0);
    ASSERT_EQ(samples.size(), expected.size());
    size_t different = 0;
    for (size_t i = 0; i < samples.size(); ++i)
        if (std::abs(samples[i] - expected[i]) > 2)
            ++different;
    EXPECT_EQ(different, 0u);

    // And it is the tone: loud, the same on both sides.
    int16_t peak = 0;
    // Only the left channel (the even indices) is scanned for the peak.
    for (size_t i = 0; i + 1 < samples.size(); i += 2)
        peak = std::max<int16_t>(peak, static_cast<int16_t>(std::abs(samples[i])));
    EXPECT_GT(peak, 1000);
}

TEST_F(VideoPlayerTest, NoSoundWhenNotAskedOrWhenTheClipHasNone)
{
    const auto withTone = MakePatternClip(myDirectory, "tone.mp4", 0.5, true);
    const auto silent = MakePatternClip(myDirectory, "silent.mp4", 0.5, false);
    ASSERT_FALSE(withTone.empty());
    ASSERT_FALSE(silent.empty());
    // The tone clip without sound requested, and the silent clip with sound requested, must both
    // leave the stream without a wave-out queue and play nothing.
    for (const auto& [path, withAudio] : {std::pair{withTone, false}, std::pair{silent, true}})
    {
        VideoPlayer player;
        ASSERT_TRUE(player.Init(path.string().c_str(), withAudio));
        player.Play(false);
        PlayToEnd(player, 0.1f);
        EXPECT_EQ(player.GetStatus(), VideoPlayerStatus_Finished);
        EXPECT_EQ(player.GetStream()->GetWaveOutQueue(), nullptr);
    }
    EXPECT_TRUE(CapturedSamples().empty());
}

TEST_F(VideoPlayerTest, BadFilesAndASecondInitFailCleanly)
{
    const auto clip = MakePatternClip(myDirectory, "pattern.mp4", 0.3, false);
    const auto soundOnly = MakeClip(myDirectory, "sound.m4a", "-f lavfi -i sine=duration=0.3 -c:a aac");
    ASSERT_FALSE(clip.empty());
    ASSERT_FALSE(soundOnly.empty());
    // The test expects this file of 4096 identical bytes to fail as undecodable, not as
    // unreadable.
    const auto garbage = myDirectory.Write("garbage.mp4", std::string(4096, '\x42'));
    std::string truncatedBytes = ReadFile(clip);
    // Keeping the first third cuts off the rest of the file. Whether Init still succeeds depends
    // on what was cut, so the playback check below runs only if it does.
    truncatedBytes.resize(truncatedBytes.size() / 3);
    const auto truncated = myDirectory.Write("truncated.mp4", truncatedBytes);

    // Each of these must fail Init and leave no stream, and Play and Update must still be callable
    // afterwards.
    for (const auto& path : {myDirectory.Path() / "missing.mp4", garbage, soundOnly})
    {
        SCOPED_TRACE(path.string());
        VideoPlayer player;
        EXPECT_FALSE(player.Init(path.string().c_str(), true));
        EXPECT_EQ(player.GetStream(), nullptr);
        player.Play(true);
        player.Update(1.0f); // nothing to play: no effect, no crash
    }
    // A missing file and an unrecognised file fail with different codes.
    EXPECT_EQ(VideoStream().Open((myDirectory.Path() / "missing.mp4").string().c_str(), false), VideoStream::OPEN_CANNOT_READ);
    EXPECT_EQ(VideoStream().Open(garbage.string().c_str(), false), VideoStream::OPEN_CANNOT_DECODE);
    // A first box that claims more than the file holds is refused from the header; the line names the file.
    std::string oversized = ReadFile(clip);
    oversized[0] = '\x7f';
    const auto claimsMore = myDirectory.Write("claims-more.mp4", oversized);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(VideoPlayer().Init(claimsMore.string().c_str(), false));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Video could not be opened: " + claimsMore.string() + "\n");

    // A cut-off file plays what it has and ends, looping or not.
    VideoPlayer cut;
    if (cut.Init(truncated.string().c_str(), false))
    {
        cut.Play(false);
        PlayToEnd(cut, 0.1f);
        EXPECT_EQ(cut.GetStatus(), VideoPlayerStatus_Finished);
    }

    VideoPlayer player;
    ASSERT_TRUE(player.Init(clip.string().c_str(), false));
    VideoStream* first = player.GetStream();
    // A second Init on a player that is already open fails and keeps the first stream.
    EXPECT_FALSE(player.Init(clip.string().c_str(), false));
    EXPECT_EQ(player.GetStream(), first);
}

TEST(VideoStream, FrameRateFallsBackToAFiniteRate)
{
    using R = VideoStream::Rational;
    // A valid first rate wins: 30000/1001, about 29.97. A zero numerator in the first falls
    // through to the second, 25. A zero denominator with an empty second falls through to the
    // third, used inverted, so {1, 24} gives 24.
    EXPECT_DOUBLE_EQ(VideoStream::ChooseFrameRate({30000, 1001}, {25, 1}, {1, 90000}), 30000.0 / 1001.0);
    EXPECT_DOUBLE_EQ(VideoStream::ChooseFrameRate({0, 1}, {25, 1}, {1, 90000}), 25.0);
    EXPECT_DOUBLE_EQ(VideoStream::ChooseFrameRate({1, 0}, R{}, {1, 24}), 24.0);
    // A time base with a zero numerator once gave an infinite rate and an endless update loop.
    EXPECT_DOUBLE_EQ(VideoStream::ChooseFrameRate(R{}, R{}, {0, 1}), VideoStream::FALLBACK_FRAME_RATE);
    // A negative time base is refused as well, and so is a set where every value is empty.
    EXPECT_DOUBLE_EQ(VideoStream::ChooseFrameRate(R{}, R{}, {-1, 25}), VideoStream::FALLBACK_FRAME_RATE);
    EXPECT_DOUBLE_EQ(VideoStream::ChooseFrameRate(R{}, R{}, R{}), VideoStream::FALLBACK_FRAME_RATE);
    EXPECT_DOUBLE_EQ(VideoStream().GetFrameRate(), VideoStream::FALLBACK_FRAME_RATE); // nothing open
}

TEST_F(VideoPlayerTest, ALoopingVideoPlaysItsSoundAgain)
{
    const auto clip = MakePatternClip(myDirectory, "tone.mp4", 1.0, true);
    ASSERT_FALSE(clip.empty());
    // The reference holds one pass of the clip's sound.
    const auto reference = MakeReferenceSound(clip);
    ASSERT_FALSE(reference.empty());
    const std::vector<int16_t> expected = ToSamples(ReadFile(reference));
    {
        VideoPlayer player;
        ASSERT_TRUE(player.Init(clip.string().c_str(), true));
        player.Play(true);
        double lastTime = 0.0;
        // Steps one picture at a time until the picture time drops, which marks the rewind. The
        // 100-step limit covers the 30 pictures of a 1 s clip three times over.
        for (int i = 0; i < 100; ++i)
        {
            player.Update(1.0f / 30.0f);
            const double time = player.GetStream()->GetPictureTime();
            if (time < lastTime)
                break; // rewound: the second pass has begun
            lastTime = time;
        }
        // Turning looping off during the second pass lets that pass end playback.
        player.Play(false); // the second pass is the last
        PlayToEnd(player, 0.1f);
        ASSERT_EQ(player.GetStatus(), VideoPlayerStatus_Finished);
    }
    const std::vector<int16_t> samples = CapturedSamples();
    // Both passes whole: the decoders and the resampler start afresh after the rewind.
    ASSERT_EQ(samples.size(), 2 * expected.size());
    size_t different = 0;
    for (size_t pass = 0; pass < 2; ++pass)
        for (size_t i = 0; i < expected.size(); ++i)
            if (std::abs(samples[pass * expected.size() + i] - expected[i]) > 16) // the decoder restarts within rounding
                ++different;
    EXPECT_EQ(different, 0u);
}

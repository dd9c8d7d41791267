/*
 * Decodes one video file with libavformat and libavcodec, and exposes the current picture as RGBA
 * for copying into a mapped texture. Any audio met along the way is decoded, resampled to a fixed
 * PCM format and written to a WaveOutQueue. Open picks the streams and opens the decoders, and
 * Start decodes the first picture. Each DecodeNextFrame call then reads packets until the video
 * decoder yields the next picture, handing audio packets to DecodeAudioPacket as they pass. At end
 * of file both decoders are drained, and Rewind seeks back and flushes them for another pass;
 * Close frees every library object and is called by Open and the destructor.
 */
#include "mire/video/VideoStream.h"

#include "mire/video/WaveOutQueue.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>

namespace Vela
{
    namespace
    {
        // Caps the packets DecodeNextFrame reads for one picture, so a run of audio or undecodable
        // packets cannot keep one call going indefinitely.
        constexpr int MAX_PACKETS_PER_PICTURE = 10000;
        // ChooseFrameRate treats rates below this as unknown.
        constexpr double MIN_FRAME_RATE = 0.000025;
        // The scaler's vector code writes whole aligned runs of pixels; unaligned rows lose their tail.
        constexpr int RGBA_ALIGNMENT = 64;

        // An ".mp4" file starts with its "ftyp" box, whose size lies within the file. Anything else is refused
        // from its first bytes, before the demuxer probes (and may read far into) a large file of garbage.
        bool HasPlausibleMp4Header(const char* aPath)
        {
            // The extension is compared in lower case, so ".MP4" is checked too; files with other
            // extensions pass unchecked.
            std::string extension = std::filesystem::path(aPath).extension().string();
            std::transform(extension.begin(), extension.end(), extension.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (extension != ".mp4")
                return true;
            std::error_code error;
            const uint64_t fileSize = std::filesystem::file_size(aPath, error);
            std::ifstream file(aPath, std::ios::binary);
            unsigned char header[8] = {};
            // A file whose size cannot be read, or that is shorter than eight bytes, is refused.
            if (error || !file.read(reinterpret_cast<char*>(header), sizeof(header)))
                return false;
            // The first four bytes are the box size, big-endian: bytes 00 00 00 20 give 32, which
            // needs a file of at least 32 bytes.
            const uint64_t boxSize = (uint64_t(header[0]) << 24) | (uint64_t(header[1]) << 16) | (uint64_t(header[2]) << 8) | uint64_t(header[3]);
            // A size of 1 is given in 64 bits further on; 0 runs to the end of the file.
            const bool sizeFits = boxSize == 0 || boxSize == 1 || (boxSize >= sizeof(header) && boxSize <= fileSize);
            return sizeFits && std::memcmp(header + 4, "ftyp", 4) == 0;
        }
    }

    VideoStream::VideoStream() = default;

    VideoStream::~VideoStream()
    {
        Close();
    }

    // The library free functions take the address of each pointer and set it to null, so Close can
    // run twice or on a stream that never opened; the scaler's context is nulled by hand.
    void VideoStream::Close()
    {
        av_frame_free(&myPicture);
        av_frame_free(&myReceivedPicture);
        av_frame_free(&myRgbaPicture);
        av_frame_free(&myAudioFrame);
        av_packet_free(&myPacket);
        avcodec_free_context(&myVideoCodecContext);
        avcodec_free_context(&myAudioCodecContext);
        avformat_close_input(&myFormatContext);
        av_freep(&myRgbaBuffer);
        sws_freeContext(myScalingContext);
        myScalingContext = nullptr;
        swr_free(&myResamplingContext);
        myWaveOutQueue.reset();
        myAudioStream = nullptr;
        myVideoDecoder = nullptr;
        myGotPicture = 0;
        myVideoStreamIndex = -1;
        myRgbaBufferSize = 0;
        myQueueCreated = false;
        myDraining = false;
        myDecodedPictureCount = 0;
    }

    // Returns OPEN_CANNOT_READ when the file cannot be opened for reading, and OPEN_CANNOT_DECODE
    // for every later failure. The readability and header checks run before Close, so a refused
    // file leaves a stream that is already open untouched. A failure after Close leaves whatever
    // was opened so far for the next Close.
    int VideoStream::Open(const char* aPath, bool aWithAudio)
    {
        // The library's own log would put several lines on standard error for one damaged file; the player
        // says in one line that the video could not be opened, and a damaged picture is skipped quietly.
        static std::once_flag quiet;
        std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
        if (!aPath || !std::ifstream(aPath, std::ios::binary))
            return OPEN_CANNOT_READ;
        if (!HasPlausibleMp4Header(aPath))
            return OPEN_CANNOT_DECODE;
        Close();
        myPath = aPath;

        if (avformat_open_input(&myFormatContext, aPath, nullptr, nullptr) != 0)
            return OPEN_CANNOT_DECODE;
        if (avformat_find_stream_info(myFormatContext, nullptr) < 0)
            return OPEN_CANNOT_DECODE;

        const AVCodecParameters* videoParameters = nullptr;
        for (unsigned i = 0; i < myFormatContext->nb_streams; ++i)
        {
            AVStream* stream = myFormatContext->streams[i];
            if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            {
                // The last video stream wins.
                myVideoStreamIndex = static_cast<int>(i);
                videoParameters = stream->codecpar;
                myVideoDecoder = avcodec_find_decoder(stream->codecpar->codec_id);
            }
            else if (aWithAudio && stream->codecpar->codec_type == AVMEDIA_TYPE_AUDIO && !myAudioStream)
            {
                // Only the first audio stream is kept, and only when audio was asked for.
                myAudioStream = stream;
            }
        }

        // Audio is opened before the video decoder is checked, and an audio stream that cannot be
        // decoded fails the whole Open.
        if (myAudioStream && !OpenAudio())
            return OPEN_CANNOT_DECODE;

        if (!myVideoDecoder || !videoParameters)
            return OPEN_CANNOT_DECODE;
        myVideoCodecContext = avcodec_alloc_context3(myVideoDecoder);
        if (!myVideoCodecContext || avcodec_parameters_to_context(myVideoCodecContext, videoParameters) < 0 ||
            avcodec_open2(myVideoCodecContext, myVideoDecoder, nullptr) < 0)
            return OPEN_CANNOT_DECODE;

        myPicture = av_frame_alloc();
        myReceivedPicture = av_frame_alloc();
        myRgbaPicture = av_frame_alloc();
        myPacket = av_packet_alloc();
        if (!myPicture || !myReceivedPicture || !myRgbaPicture || !myPacket)
            return OPEN_CANNOT_DECODE;
        return OPEN_OK;
    }

    // Opens the audio decoder and a resampler that turns its samples into signed 16-bit
    // interleaved output with OUTPUT_CHANNELS channels at OUTPUT_SAMPLE_RATE.
    bool VideoStream::OpenAudio()
    {
        const AVCodec* decoder = avcodec_find_decoder(myAudioStream->codecpar->codec_id);
        if (!decoder)
        {
            printf("Couldn't find a proper decoder for audio\n");
            return false;
        }
        myAudioCodecContext = avcodec_alloc_context3(decoder);
        if (!myAudioCodecContext || avcodec_parameters_to_context(myAudioCodecContext, myAudioStream->codecpar) < 0 ||
            avcodec_open2(myAudioCodecContext, decoder, nullptr) < 0)
        {
            printf("Couldn't open the context with the decoder for the audio\n");
            return false;
        }

        AVChannelLayout inputLayout;
        // The input layout is the default one for the decoder's channel count, with at least one
        // channel, so a stream that reports zero channels is resampled as mono.
        av_channel_layout_default(&inputLayout, std::max(myAudioCodecContext->ch_layout.nb_channels, 1));
        AVChannelLayout outputLayout;
        av_channel_layout_default(&outputLayout, OUTPUT_CHANNELS);
        const int result = swr_alloc_set_opts2(&myResamplingContext, &outputLayout, AV_SAMPLE_FMT_S16, OUTPUT_SAMPLE_RATE, &inputLayout,
                                               myAudioCodecContext->sample_fmt, myAudioCodecContext->sample_rate, 0, nullptr);
        av_channel_layout_uninit(&inputLayout);
        av_channel_layout_uninit(&outputLayout);
        if (result < 0 || !myResamplingContext)
        {
            printf("Couldn't create the SwrContext\n");
            return false;
        }
        if (swr_init(myResamplingContext) < 0)
        {
            printf("Couldn't initialize the SwrContext\n");
            return false;
        }
        myAudioFrame = av_frame_alloc();
        return myAudioFrame != nullptr;
    }

    // Decodes the first picture, so true means a picture is ready to copy.
    bool VideoStream::Start()
    {
        if (!myVideoCodecContext)
            return false;
        DecodeNextFrame();
        return HasPicture();
    }

    // Tries the stream's real rate, then its average rate, then the inverse of the codec time
    // base. Example: a real rate of 0/0 gives 0 and is skipped, while an average of 30000/1001
    // gives about 29.97. With both unknown, a time base of 1/25 gives 25. When nothing gives a
    // usable rate, FALLBACK_FRAME_RATE is returned.
    double VideoStream::ChooseFrameRate(Rational aRealRate, Rational aAverageRate, Rational aCodecTimeBase)
    {
        auto rate = [](Rational aRational) { return aRational.num == 0 || aRational.den == 0 ? 0.0 : double(aRational.num) / double(aRational.den); };
        double frameRate = rate(aRealRate);
        if (frameRate < MIN_FRAME_RATE)
            frameRate = rate(aAverageRate);
        // The codec's time base as a last resort; a zero numerator must not give an infinite rate.
        if (frameRate < MIN_FRAME_RATE && aCodecTimeBase.num > 0 && aCodecTimeBase.den > 0)
            frameRate = double(aCodecTimeBase.den) / double(aCodecTimeBase.num);
        return frameRate >= MIN_FRAME_RATE && std::isfinite(frameRate) ? frameRate : FALLBACK_FRAME_RATE;
    }

    double VideoStream::GetFrameRate() const
    {
        if (!myFormatContext || myVideoStreamIndex < 0)
            return FALLBACK_FRAME_RATE;
        const AVStream* stream = myFormatContext->streams[myVideoStreamIndex];
        // Without an open decoder the time base is 0/0, which ChooseFrameRate skips.
        const AVRational timeBase = myVideoCodecContext ? myVideoCodecContext->time_base : AVRational{0, 0};
        return ChooseFrameRate({stream->r_frame_rate.num, stream->r_frame_rate.den}, {stream->avg_frame_rate.num, stream->avg_frame_rate.den},
                               {timeBase.num, timeBase.den});
    }

    // Returns 0 when a new picture is in myPicture; otherwise it returns the decoder's or reader's
    // error, AVERROR_EOF once drained. If MAX_PACKETS_PER_PICTURE packets pass without a picture,
    // it returns the last read result, which is 0 when every read succeeded, and myPicture still
    // holds the previous picture.
    int VideoStream::DecodeNextFrame()
    {
        if (!myFormatContext || !myVideoCodecContext)
            return AVERROR_EOF;
        int readResult = 0;
        for (int packets = 0; packets < MAX_PACKETS_PER_PICTURE; ++packets)
        {
            // A packet may hold several pictures, and the decoder holds some back: take those first.
            const int received = avcodec_receive_frame(myVideoCodecContext, myReceivedPicture);
            if (received == 0)
            {
                // The previous picture is released only here, so it stays readable until a new one
                // replaces it.
                av_frame_unref(myPicture);
                av_frame_move_ref(myPicture, myReceivedPicture);
                myGotPicture = 1;
                ++myDecodedPictureCount;
                return 0;
            }
            // After the flush, the only pictures left are those the decoder still holds; once it
            // has none, the call returns without reading.
            if (myDraining)
                return received == AVERROR_EOF ? AVERROR_EOF : received;

            readResult = av_read_frame(myFormatContext, myPacket);
            if (readResult < 0)
            {
                // End of the file: let both decoders give up what they hold, then play out the sound.
                myDraining = true;
                avcodec_send_packet(myVideoCodecContext, nullptr);
                DrainAudio();
                continue;
            }
            // The send result is not checked, so a packet the video decoder refuses is dropped;
            // packets of other streams are ignored.
            if (myPacket->stream_index == myVideoStreamIndex)
                avcodec_send_packet(myVideoCodecContext, myPacket);
            else if (myAudioStream && myPacket->stream_index == myAudioStream->index)
                DecodeAudioPacket(myPacket);
            // Each packet is unreferenced after use so myPacket can take the next read.
            av_packet_unref(myPacket);
        }
        return readResult;
    }

    void VideoStream::DecodeAudioPacket(const AVPacket* aPacket)
    {
        if (!myAudioCodecContext)
            return;
        // The output queue is made on the first audio packet, so a file whose audio is never
        // reached creates no WaveOutQueue. With 2 channels of 2 bytes, blockAlign is 4 and the
        // byte rate is four times the sample rate.
        if (!myQueueCreated)
        {
            Platform::WaveFormat format;
            format.formatTag = Platform::WAVE_FORMAT_PCM;
            format.channels = OUTPUT_CHANNELS;
            format.samplesPerSecond = OUTPUT_SAMPLE_RATE;
            format.averageBytesPerSecond = OUTPUT_SAMPLE_RATE * OUTPUT_CHANNELS * OUTPUT_BYTES_PER_SAMPLE;
            format.blockAlign = OUTPUT_CHANNELS * OUTPUT_BYTES_PER_SAMPLE;
            format.bitsPerSample = OUTPUT_BYTES_PER_SAMPLE * 8;
            myWaveOutQueue = std::make_unique<WaveOutQueue>(format, WAVE_OUT_BLOCK_COUNT, WAVE_OUT_BLOCK_SIZE);
            myQueueCreated = true;
        }
        if (avcodec_send_packet(myAudioCodecContext, aPacket) < 0)
            return;
        while (avcodec_receive_frame(myAudioCodecContext, myAudioFrame) == 0)
        {
            // Every decoded frame is converted and queued; none is dropped.
            ConvertAudioFrame(myAudioFrame);
            av_frame_unref(myAudioFrame);
        }
    }

    void VideoStream::ConvertAudioFrame(const AVFrame* aFrame)
    {
        // swr_get_out_samples gives an upper bound on the samples per channel this call can
        // produce, counting those the resampler still holds; the buffer is sized from it in bytes.
        const int capacity = swr_get_out_samples(myResamplingContext, aFrame ? aFrame->nb_samples : 0);
        if (capacity <= 0)
            return;
        myAudioBuffer.resize(static_cast<size_t>(capacity) * OUTPUT_CHANNELS * OUTPUT_BYTES_PER_SAMPLE);
        uint8_t* output = myAudioBuffer.data();
        // A null frame passes no input, which only empties what the resampler has buffered.
        const int converted = swr_convert(myResamplingContext, &output, capacity, aFrame ? const_cast<const uint8_t**>(aFrame->extended_data) : nullptr,
                                          aFrame ? aFrame->nb_samples : 0);
        if (converted > 0)
            QueueAudio(converted);
    }

    // Writes the first aSamplesPerChannel samples of myAudioBuffer; with 2 channels of 2 bytes,
    // 1024 samples are 4096 bytes.
    void VideoStream::QueueAudio(int aSamplesPerChannel)
    {
        if (myWaveOutQueue)
            myWaveOutQueue->Write(myAudioBuffer.data(), aSamplesPerChannel * OUTPUT_CHANNELS * OUTPUT_BYTES_PER_SAMPLE);
    }

    // Does nothing when no audio packet was ever seen, since the queue does not exist then. A null
    // packet puts the decoder in draining mode, so its last frames come out.
    void VideoStream::DrainAudio()
    {
        if (!myAudioCodecContext || !myQueueCreated)
            return;
        avcodec_send_packet(myAudioCodecContext, nullptr);
        while (avcodec_receive_frame(myAudioCodecContext, myAudioFrame) == 0)
        {
            ConvertAudioFrame(myAudioFrame);
            av_frame_unref(myAudioFrame);
        }
        // The resampler's delayed samples belong to the end of the sound.
        while (true)
        {
            const int capacity = std::max(swr_get_out_samples(myResamplingContext, 0), 0);
            if (capacity == 0)
                break;
            myAudioBuffer.resize(static_cast<size_t>(capacity) * OUTPUT_CHANNELS * OUTPUT_BYTES_PER_SAMPLE);
            uint8_t* output = myAudioBuffer.data();
            const int converted = swr_convert(myResamplingContext, &output, capacity, nullptr, 0);
            if (converted < 1)
                break;
            QueueAudio(converted);
        }
        myWaveOutQueue->Flush();
    }

    // Seeks the video stream to timestamp 0, landing on the key picture at or before it. myPicture
    // and myDecodedPictureCount are kept, so the old picture stays current until DecodeNextFrame
    // brings one from the new pass.
    void VideoStream::Rewind()
    {
        if (!myFormatContext || myVideoStreamIndex < 0)
            return;
        av_seek_frame(myFormatContext, myVideoStreamIndex, 0, AVSEEK_FLAG_BACKWARD);
        // A drained decoder decodes nothing more until it is flushed; the resampler starts afresh.
        if (myVideoCodecContext)
            avcodec_flush_buffers(myVideoCodecContext);
        if (myAudioCodecContext)
            avcodec_flush_buffers(myAudioCodecContext);
        if (myResamplingContext)
        {
            swr_close(myResamplingContext);
            swr_init(myResamplingContext);
        }
        myDraining = false;
    }

    // Allocates the RGBA target only when the picture size changes, and sws_getCachedContext
    // reuses the scaler while its settings stay the same; a picture with no size fails.
    bool VideoStream::EnsureRgbaPicture()
    {
        const int width = myPicture->width;
        const int height = myPicture->height;
        if (width <= 0 || height <= 0)
            return false;
        if (!myRgbaBuffer || myRgbaPicture->width != width || myRgbaPicture->height != height)
        {
            av_freep(&myRgbaBuffer);
            // Rows are padded to RGBA_ALIGNMENT bytes: a 100-pixel row of 400 bytes gets a line
            // size of 448.
            myRgbaBufferSize = av_image_get_buffer_size(AV_PIX_FMT_RGBA, width, height, RGBA_ALIGNMENT);
            if (myRgbaBufferSize <= 0)
                return false;
            myRgbaBuffer = static_cast<uint8_t*>(av_malloc(static_cast<size_t>(myRgbaBufferSize)));
            if (!myRgbaBuffer)
                return false;
            av_image_fill_arrays(myRgbaPicture->data, myRgbaPicture->linesize, myRgbaBuffer, AV_PIX_FMT_RGBA, width, height, RGBA_ALIGNMENT);
            myRgbaPicture->width = width;
            myRgbaPicture->height = height;
        }
        myScalingContext = sws_getCachedContext(myScalingContext, width, height, static_cast<AVPixelFormat>(myPicture->format), width, height,
                                                AV_PIX_FMT_RGBA, SWS_BILINEAR, nullptr, nullptr, nullptr);
        return myScalingContext != nullptr;
    }

    // Converts the current picture to RGBA at its own size and copies it into the mapped texture
    // from the top-left corner, without scaling: a 1920 x 1080 picture copied into a 1280 x 720
    // texture keeps its top-left 1280 x 720 pixels.
    bool VideoStream::CopyFrameRGBA(const Gfx::MappedSubresource& aMapped, uint32_t aTextureWidth, uint32_t aTextureHeight)
    {
        if (!HasPicture() || !aMapped.data || !EnsureRgbaPicture())
            return false;
        sws_scale(myScalingContext, myPicture->data, myPicture->linesize, 0, myPicture->height, myRgbaPicture->data, myRgbaPicture->linesize);
        const uint32_t rows = std::min<uint32_t>(static_cast<uint32_t>(myPicture->height), aTextureHeight);
        const uint32_t columns = std::min<uint32_t>(static_cast<uint32_t>(myPicture->width), aTextureWidth);
        // Each row copies at most the destination's row pitch; source and destination are stepped
        // by their own line size and pitch, since both may carry padding.
        const size_t rowBytes = std::min<size_t>(size_t(columns) * 4, aMapped.rowPitch);
        auto* destination = static_cast<uint8_t*>(aMapped.data);
        for (uint32_t y = 0; y < rows; ++y)
            std::memcpy(destination + size_t(y) * aMapped.rowPitch, myRgbaPicture->data[0] + size_t(y) * myRgbaPicture->linesize[0], rowBytes);
        return true;
    }

    uint32_t VideoStream::GetPictureWidth() const
    {
        return HasPicture() ? static_cast<uint32_t>(std::max(myPicture->width, 0)) : 0;
    }

    uint32_t VideoStream::GetPictureHeight() const
    {
        return HasPicture() ? static_cast<uint32_t>(std::max(myPicture->height, 0)) : 0;
    }

    // Time in seconds from the best-effort timestamp and the stream's time base: 3003 ticks at
    // 1/90000 give about 0.0334 s. An unknown timestamp gives 0.
    double VideoStream::GetPictureTime() const
    {
        if (!HasPicture() || myPicture->best_effort_timestamp == AV_NOPTS_VALUE)
            return 0.0;
        return double(myPicture->best_effort_timestamp) * av_q2d(myFormatContext->streams[myVideoStreamIndex]->time_base);
    }
}

/*
 * Mixes decoded 16-bit WAV sounds into stereo float output, either from SDL's device callback or,
 * when opened without a device, through Render. Loaded sounds sit in sample slots, and GetChannel
 * binds a voice to a sample, copying its data pointer and settings. Play, Stop and the attribute
 * setters then act on that voice until the mixer marks it ended. Sample and voice handles pack an
 * index with a generation, so a handle stops resolving once its slot is freed or reused. All state
 * is guarded by myMutex, and each call records its outcome in myLastError through Fail and
 * Succeed. SDL is never called with that lock held, because the callback takes it.
 */
#include "Platform/audio/AudioMixer.h"

#include "Platform/audio/WavDecoder.h"
#include "Platform/file/WholeFile.h"

#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <string_view>

namespace Vela::Platform
{
    namespace
    {
        // Handles: low bits index + 1 (never 0), high bits a generation bumped on every reuse.
        constexpr uint32_t SAMPLE_INDEX_BITS = 16;
        // This leaves 21 high bits for the voice generation, against 16 for samples.
        constexpr uint32_t VOICE_INDEX_BITS = 11;
        // Only the loop bit is copied from a sample to a voice or changed per channel; other
        // sample flags, such as the override one, stay sample-only.
        constexpr uint32_t CHANGEABLE_CHANNEL_FLAGS = AUDIO_SAMPLE_LOOP;
        // Lengths and positions are reported in bytes of int16 data, so a frame of stereo is 4
        // bytes.
        constexpr uint32_t BYTES_PER_SAMPLE = 2;

        // Example: index 0, generation 1, 16 index bits gives 65537. The low part is at least 1,
        // so a live handle is never 0.
        uint32_t MakeHandle(uint32_t aIndex, uint32_t aGeneration, uint32_t aIndexBits)
        {
            return (aGeneration << aIndexBits) | (aIndex + 1);
        }

        // Inverse of MakeHandle: 65537 masks to 1, giving index 0, and shifts to generation 1.
        uint32_t HandleIndex(uint32_t aHandle, uint32_t aIndexBits) { return (aHandle & ((1u << aIndexBits) - 1)) - 1; }
        uint32_t HandleGeneration(uint32_t aHandle, uint32_t aIndexBits) { return aHandle >> aIndexBits; }

        // Wraps at the largest value that still fits above the index bits and restarts at 1, never
        // 0. Example: with 16 index bits the limit is 65535, so the next generation after 65535 is
        // 1.
        uint32_t NextGeneration(uint32_t aGeneration, uint32_t aIndexBits)
        {
            const uint32_t limit = (1u << (32 - aIndexBits)) - 1;
            return aGeneration >= limit ? 1 : aGeneration + 1;
        }

        // "RIFF", its size, "WAVE": what is checked before the rest of the file is read.
        constexpr size_t WAVE_HEADER_BYTES = 12;
        constexpr uint64_t RIFF_SIZE_OFFSET = 8;

        // The declared size is 8 plus the little-endian 32-bit value in bytes 4 to 7. Example: 36
        // declares 44 bytes, so a 40-byte file is refused. Files longer than declared pass.
        bool CheckWaveHeader(std::string_view aHeader, uint64_t aFileSize, std::string& aReason)
        {
            if (aHeader.size() != WAVE_HEADER_BYTES || aHeader.substr(0, 4) != "RIFF" || aHeader.substr(8, 4) != "WAVE")
            {
                aReason = "not a RIFF/WAVE file";
                return false;
            }
            const auto byte = [&aHeader](size_t anIndex) { return uint32_t(uint8_t(aHeader[anIndex])); };
            const uint64_t declared = RIFF_SIZE_OFFSET + (byte(4) | (byte(5) << 8) | (byte(6) << 16) | (byte(7) << 24));
            if (declared > aFileSize)
            {
                aReason = "declares " + std::to_string(declared) + " bytes but the file holds " + std::to_string(aFileSize);
                return false;
            }
            return true;
        }

        // The whole file, once its header shows a RIFF/WAVE file no longer than the file itself.
        AudioError ReadWaveFile(const std::string& aPath, std::string& someBytes, std::string& aReason)
        {
            bool refusedByHeader = false;
            if (ReadWholeFile(aPath, someBytes, aReason, WAVE_HEADER_BYTES, CheckWaveHeader, refusedByHeader))
                return AudioError::Ok;
            if (refusedByHeader)
                return AudioError::Format;
            return aReason == "is too large to read" ? AudioError::Memory : AudioError::FileOpen;
        }
    }

    // data is shared with every voice playing this sample. An unused slot keeps its generation, so
    // the next load bumps it.
    struct AudioMixer::SampleSlot
    {
        bool used = false;
        uint32_t generation = 0;
        std::shared_ptr<const std::vector<int16_t>> data;
        uint32_t channels = 0;
        uint64_t frameCount = 0;
        uint32_t maxPlaybacks = 1;
        uint32_t flags = 0;
        float volume = 1.0f;
        float pan = 0.0f;
    };

    // Ready and Playing voices count against a sample's playback limit. Free and Stopped voices
    // can be handed out again.
    enum class VoiceState
    {
        Free,
        Ready, // handed out, not started yet
        Playing,
        Stopped, // stopped or ended; the handle still answers until the voice is reused
    };

    // Settings are copied at GetChannel, so later SetSampleInfo calls only affect channels handed
    // out afterwards.
    struct AudioMixer::Voice
    {
        VoiceState state = VoiceState::Free;
        uint32_t generation = 0;
        AudioSample sample = 0;
        std::shared_ptr<const std::vector<int16_t>> data;
        uint32_t channels = 0;
        uint64_t frameCount = 0;
        uint64_t position = 0; // frames
        uint32_t flags = 0;
        float volume = 1.0f;
        float pan = 0.0f;
        uint64_t order = 0; // when it was handed out or stopped; older voices are reused first
    };

    AudioMixer::AudioMixer() = default;

    AudioMixer::~AudioMixer()
    {
        Free();
    }

    bool AudioMixer::Fail(AudioError aError)
    {
        myLastError = aError;
        return false;
    }

    // Separates a stale or foreign handle from a call made before Init.
    bool AudioMixer::FailUnknownHandle()
    {
        return Fail(myInitialised ? AudioError::Handle : AudioError::NotInitialised);
    }

    bool AudioMixer::Succeed()
    {
        myLastError = AudioError::Ok;
        return true;
    }

    // Only the output rate and the default or no-device choice are accepted. Without a device,
    // voices exist but nothing mixes until Render is called.
    bool AudioMixer::Init(int aDevice, uint32_t aFrequency)
    {
        {
            std::lock_guard lock(myMutex);
            if (myInitialised)
                return Fail(AudioError::AlreadyInitialised);
            if (aFrequency != AUDIO_OUTPUT_RATE || (aDevice != AUDIO_DEFAULT_DEVICE && aDevice != AUDIO_NO_DEVICE))
                return Fail(AudioError::IllegalParameter);
            if (aDevice == AUDIO_NO_DEVICE)
            {
                myVoices.assign(MAX_VOICES, Voice{});
                myInitialised = true;
                return Succeed();
            }
        }

        // SDL calls back with its device lock held and the callback takes ours: never call SDL with ours held.
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0)
        {
            printf("Audio device unavailable: %s\n", SDL_GetError());
            return Fail(AudioError::Device);
        }
        // 32-bit native float in the output channel count, in buffers of 1024 frames, with this
        // mixer passed back to the callback.
        SDL_AudioSpec wanted{};
        wanted.freq = static_cast<int>(AUDIO_OUTPUT_RATE);
        wanted.format = AUDIO_F32SYS;
        wanted.channels = static_cast<Uint8>(AUDIO_OUTPUT_CHANNELS);
        wanted.samples = 1024;
        wanted.callback = &AudioMixer::DeviceCallback;
        wanted.userdata = this;
        // No changes allowed: SDL converts to whatever the hardware wants. The device starts paused.
        const uint32_t device = SDL_OpenAudioDevice(nullptr, 0, &wanted, nullptr, 0);
        if (device == 0)
        {
            printf("Audio device unavailable: %s\n", SDL_GetError());
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return Fail(AudioError::Device);
        }
        // Another Init may have completed while the lock was released for SDL. The recheck keeps
        // that one and closes this device.
        bool raced = false;
        {
            std::lock_guard lock(myMutex);
            raced = myInitialised;
            if (!raced)
            {
                myVoices.assign(MAX_VOICES, Voice{});
                myDevice = device;
                myInitialised = true;
            }
        }
        if (raced)
        {
            SDL_CloseAudioDevice(device);
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            return Fail(AudioError::AlreadyInitialised);
        }
        // The device is unpaused only after the voices and myDevice are published, so the first
        // callback sees an initialised mixer.
        SDL_PauseAudioDevice(device, 0);
        return Succeed();
    }

    // myDevice is zeroed before unlocking, so Render and a second close both see no device. The
    // lock is held again on return, as the caller expects.
    void AudioMixer::CloseDeviceLocked(std::unique_lock<std::mutex>& aLock)
    {
        if (myDevice == 0)
            return;
        const uint32_t device = myDevice;
        myDevice = 0;
        // The callback takes our lock: closing waits for it, so it must not be held here.
        aLock.unlock();
        SDL_CloseAudioDevice(device);
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        aLock.lock();
    }

    // After the device closes, no callback can run, so dropping samples and voices cannot race the
    // mixer. Handles fail afterwards because myInitialised is false. The destructor calls this,
    // and on an already freed mixer it only records NotInitialised.
    bool AudioMixer::Free()
    {
        std::unique_lock lock(myMutex);
        if (!myInitialised)
            return Fail(AudioError::NotInitialised);
        CloseDeviceLocked(lock);
        myInitialised = false;
        mySamples.clear();
        myVoices.clear();
        return Succeed();
    }

    bool AudioMixer::IsInitialised() const
    {
        std::lock_guard lock(myMutex);
        return myInitialised;
    }

    bool AudioMixer::HasDevice() const
    {
        std::lock_guard lock(myMutex);
        return myDevice != 0;
    }

    // An empty path fails to read without printing, but the error is still recorded and 0
    // returned.
    AudioSample AudioMixer::LoadSample(const std::string& aPath, uint32_t aMaxPlaybacks, uint32_t aFlags)
    {
        if (!IsInitialised())
        {
            Fail(AudioError::NotInitialised);
            return 0;
        }
        std::string bytes;
        std::string reason;
        const AudioError error = ReadWaveFile(aPath, bytes, reason);
        if (error != AudioError::Ok)
        {
            // No path is no sound asked for: the caller has said so.
            if (!aPath.empty())
            {
                printf("Audio sample not loaded: %s: %s\n", aPath.c_str(), reason.c_str());
            }
            Fail(error);
            return 0;
        }
        return LoadDecoded(bytes.data(), bytes.size(), aMaxPlaybacks, aFlags, aPath);
    }

    AudioSample AudioMixer::LoadSampleFromMemory(const void* aData, size_t aBytes, uint32_t aMaxPlaybacks, uint32_t aFlags)
    {
        return LoadDecoded(aData, aBytes, aMaxPlaybacks, aFlags, "a sound in memory");
    }

    // Zero playbacks and null data with a nonzero size are refused. Decoding targets the output
    // rate, so mixing never resamples. Initialisation is checked again under the lock because Free
    // may run during decoding.
    AudioSample AudioMixer::LoadDecoded(const void* aData, size_t aBytes, uint32_t aMaxPlaybacks, uint32_t aFlags, const std::string& aName)
    {
        if (!IsInitialised())
        {
            Fail(AudioError::NotInitialised);
            return 0;
        }
        if (aMaxPlaybacks == 0 || (aBytes > 0 && !aData))
        {
            Fail(AudioError::IllegalParameter);
            return 0;
        }
        // Decoding happens outside the lock: the device callback must never wait for file work.
        DecodedSound decoded;
        std::string error;
        if (!DecodeWav({static_cast<const uint8_t*>(aData), aBytes}, AUDIO_OUTPUT_RATE, decoded, error))
        {
            printf("Audio sample not loaded: %s: %s\n", aName.c_str(), error.c_str());
            Fail(AudioError::Format);
            return 0;
        }
        std::lock_guard lock(myMutex);
        if (!myInitialised)
        {
            Fail(AudioError::NotInitialised);
            return 0;
        }
        return AddSampleLocked(std::move(decoded.samples), decoded.channels, aMaxPlaybacks, aFlags);
    }

    // The first unused slot is reused, otherwise one is appended. The size check keeps index + 1
    // within 16 bits: at 65535 slots, the highest index is 65534 with low bits 65535, and the next
    // append is refused. The generation is computed before the reset because the reset zeroes it.
    AudioSample AudioMixer::AddSampleLocked(std::vector<int16_t>&& someSamples, uint32_t aChannels, uint32_t aMaxPlaybacks, uint32_t aFlags)
    {
        auto slot = std::find_if(mySamples.begin(), mySamples.end(), [](const SampleSlot& aSlot) { return !aSlot.used; });
        if (slot == mySamples.end())
        {
            if (mySamples.size() + 1 >= (1u << SAMPLE_INDEX_BITS))
            {
                Fail(AudioError::Memory);
                return 0;
            }
            slot = mySamples.insert(mySamples.end(), SampleSlot{});
        }
        const uint32_t generation = NextGeneration(slot->generation, SAMPLE_INDEX_BITS);
        const uint64_t frames = someSamples.size() / aChannels;
        *slot = SampleSlot{};
        slot->used = true;
        slot->generation = generation;
        slot->data = std::make_shared<const std::vector<int16_t>>(std::move(someSamples));
        slot->channels = aChannels;
        slot->frameCount = frames;
        slot->maxPlaybacks = aMaxPlaybacks;
        slot->flags = aFlags;
        Succeed();
        return MakeHandle(static_cast<uint32_t>(slot - mySamples.begin()), generation, SAMPLE_INDEX_BITS);
    }

    // Example: freeing a sample keeps generation 1 in its slot, and reloading into that slot bumps
    // it to 2, so the old handle no longer matches.
    AudioMixer::SampleSlot* AudioMixer::FindSampleLocked(AudioSample aSample)
    {
        if (aSample == 0 || !myInitialised)
            return nullptr;
        const uint32_t index = HandleIndex(aSample, SAMPLE_INDEX_BITS);
        if (index >= mySamples.size())
            return nullptr;
        SampleSlot& slot = mySamples[index];
        if (!slot.used || slot.generation != HandleGeneration(aSample, SAMPLE_INDEX_BITS))
            return nullptr;
        return &slot;
    }

    // Only Free voices are rejected, so a stopped or ended channel still answers queries.
    AudioMixer::Voice* AudioMixer::FindVoiceLocked(AudioChannel aChannel)
    {
        if (aChannel == 0 || !myInitialised)
            return nullptr;
        const uint32_t index = HandleIndex(aChannel, VOICE_INDEX_BITS);
        if (index >= myVoices.size())
            return nullptr;
        Voice& voice = myVoices[index];
        if (voice.state == VoiceState::Free || voice.generation != HandleGeneration(aChannel, VOICE_INDEX_BITS))
            return nullptr;
        return &voice;
    }

    // The kept generation is bumped by the next GetChannel, which invalidates old handles to this
    // voice.
    void AudioMixer::ReleaseVoiceLocked(Voice& aVoice)
    {
        const uint32_t generation = aVoice.generation;
        aVoice = Voice{};
        aVoice.generation = generation; // the next owner bumps it
    }

    // Voices of this sample are released even mid-play. The mixer runs under the same lock, so
    // none is being mixed meanwhile.
    bool AudioMixer::FreeSample(AudioSample aSample)
    {
        std::lock_guard lock(myMutex);
        SampleSlot* slot = FindSampleLocked(aSample);
        if (!slot)
            return FailUnknownHandle();
        for (Voice& voice : myVoices)
            if (voice.state != VoiceState::Free && voice.sample == aSample)
                ReleaseVoiceLocked(voice);
        const uint32_t generation = slot->generation;
        *slot = SampleSlot{};
        slot->generation = generation;
        return Succeed();
    }

    // Example: 44100 stereo frames report a length of 176400 bytes.
    bool AudioMixer::GetSampleInfo(AudioSample aSample, AudioSampleInfo& aInfo)
    {
        std::lock_guard lock(myMutex);
        const SampleSlot* slot = FindSampleLocked(aSample);
        if (!slot)
            return FailUnknownHandle();
        aInfo.frequency = AUDIO_OUTPUT_RATE;
        aInfo.channels = slot->channels;
        aInfo.length = slot->frameCount * slot->channels * BYTES_PER_SAMPLE;
        aInfo.maxPlaybacks = slot->maxPlaybacks;
        aInfo.flags = slot->flags;
        aInfo.volume = slot->volume;
        aInfo.pan = slot->pan;
        return Succeed();
    }

    // Volume below zero is refused rather than clamped, and maxPlaybacks is capped at MAX_VOICES.
    bool AudioMixer::SetSampleInfo(AudioSample aSample, const AudioSampleInfo& aInfo)
    {
        std::lock_guard lock(myMutex);
        SampleSlot* slot = FindSampleLocked(aSample);
        if (!slot)
            return FailUnknownHandle();
        if (aInfo.maxPlaybacks == 0 || !std::isfinite(aInfo.volume) || aInfo.volume < 0.0f || !std::isfinite(aInfo.pan))
            return Fail(AudioError::IllegalParameter);
        // The data's size and layout are fixed at load; only playback settings change.
        slot->maxPlaybacks = std::min(aInfo.maxPlaybacks, MAX_VOICES);
        slot->flags = aInfo.flags;
        slot->volume = aInfo.volume;
        slot->pan = std::clamp(aInfo.pan, -1.0f, 1.0f);
        return Succeed();
    }

    // Busy voices are the Ready and Playing ones for this sample. The longest is the one furthest
    // in, with ties going to the older order. Example: with a limit of 2, two playing voices at
    // frames 500 and 800, and the override flag set, the voice at 800 is reset and returned under
    // a new handle.
    AudioChannel AudioMixer::GetChannel(AudioSample aSample)
    {
        std::lock_guard lock(myMutex);
        const SampleSlot* slot = FindSampleLocked(aSample);
        if (!slot)
        {
            FailUnknownHandle();
            return 0;
        }

        // Channels that are handed out or playing count against the sample's limit.
        uint32_t busy = 0;
        Voice* longest = nullptr;
        for (Voice& voice : myVoices)
        {
            if (voice.sample != aSample || (voice.state != VoiceState::Ready && voice.state != VoiceState::Playing))
                continue;
            ++busy;
            if (!longest || voice.position > longest->position || (voice.position == longest->position && voice.order < longest->order))
                longest = &voice;
        }

        Voice* chosen = nullptr;
        if (busy >= slot->maxPlaybacks)
        {
            if (!(slot->flags & AUDIO_SAMPLE_OVERRIDE_LONGEST) || !longest)
            {
                Fail(AudioError::NoChannel);
                return 0;
            }
            chosen = longest;
        }
        else
        {
            // A free voice first, so finished channels keep answering as long as possible;
            // then the voice that stopped longest ago.
            for (Voice& voice : myVoices)
            {
                if (voice.state == VoiceState::Free)
                {
                    chosen = &voice;
                    break;
                }
                if (voice.state == VoiceState::Stopped && (!chosen || voice.order < chosen->order))
                    chosen = &voice;
            }
            if (!chosen)
            {
                Fail(AudioError::NoChannel);
                return 0;
            }
        }

        // The reused voice gets a new generation, so the previous holder's handle stops resolving.
        // It starts in Ready and makes no sound until Play.
        const uint32_t generation = NextGeneration(chosen->generation, VOICE_INDEX_BITS);
        *chosen = Voice{};
        chosen->generation = generation;
        chosen->state = VoiceState::Ready;
        chosen->sample = aSample;
        chosen->data = slot->data;
        chosen->channels = slot->channels;
        chosen->frameCount = slot->frameCount;
        chosen->flags = slot->flags & CHANGEABLE_CHANNEL_FLAGS;
        chosen->volume = slot->volume;
        chosen->pan = slot->pan;
        chosen->order = ++myPlayCounter;
        Succeed();
        return MakeHandle(static_cast<uint32_t>(chosen - myVoices.data()), generation, VOICE_INDEX_BITS);
    }

    // A restart or an ended voice starts from frame 0, while a Stop resumes where it left off.
    bool AudioMixer::Play(AudioChannel aChannel, bool aRestart)
    {
        std::lock_guard lock(myMutex);
        Voice* voice = FindVoiceLocked(aChannel);
        if (!voice)
            return FailUnknownHandle();
        if (aRestart || voice->position >= voice->frameCount)
            voice->position = 0;
        voice->state = VoiceState::Playing;
        return Succeed();
    }

    // The order is bumped only on the first Stop, so repeated Stops don't push the voice back in
    // the reuse queue. Its position is kept.
    bool AudioMixer::Stop(AudioChannel aChannel)
    {
        std::lock_guard lock(myMutex);
        Voice* voice = FindVoiceLocked(aChannel);
        if (!voice)
            return FailUnknownHandle();
        if (voice->state != VoiceState::Stopped)
        {
            voice->state = VoiceState::Stopped;
            voice->order = ++myPlayCounter;
        }
        return Succeed();
    }

    // Only bits set in both aMask and the changeable set are written. A zero mask just returns the
    // current flags.
    uint32_t AudioMixer::SetChannelFlags(AudioChannel aChannel, uint32_t aFlags, uint32_t aMask)
    {
        std::lock_guard lock(myMutex);
        Voice* voice = FindVoiceLocked(aChannel);
        if (!voice)
        {
            FailUnknownHandle();
            return AUDIO_INVALID_FLAGS;
        }
        const uint32_t mask = aMask & CHANGEABLE_CHANNEL_FLAGS;
        voice->flags = (voice->flags & ~mask) | (aFlags & mask);
        Succeed();
        return voice->flags;
    }

    // Volume is floored at 0 and pan clamped to [-1, 1]. An attribute value outside the switch is
    // refused.
    bool AudioMixer::SetAttribute(AudioChannel aChannel, AudioAttribute aAttribute, float aValue)
    {
        std::lock_guard lock(myMutex);
        Voice* voice = FindVoiceLocked(aChannel);
        if (!voice)
            return FailUnknownHandle();
        if (!std::isfinite(aValue))
            return Fail(AudioError::IllegalParameter);
        switch (aAttribute)
        {
        case AudioAttribute::Volume: voice->volume = std::max(aValue, 0.0f); return Succeed();
        case AudioAttribute::Pan: voice->pan = std::clamp(aValue, -1.0f, 1.0f); return Succeed();
        }
        return Fail(AudioError::IllegalParameter);
    }

    bool AudioMixer::GetAttribute(AudioChannel aChannel, AudioAttribute aAttribute, float& aValue)
    {
        std::lock_guard lock(myMutex);
        const Voice* voice = FindVoiceLocked(aChannel);
        if (!voice)
            return FailUnknownHandle();
        switch (aAttribute)
        {
        case AudioAttribute::Volume: aValue = voice->volume; return Succeed();
        case AudioAttribute::Pan: aValue = voice->pan; return Succeed();
        }
        return Fail(AudioError::IllegalParameter);
    }

    // The position is capped at the length and reported in bytes, like GetLength.
    uint64_t AudioMixer::GetPosition(AudioChannel aChannel)
    {
        std::lock_guard lock(myMutex);
        const Voice* voice = FindVoiceLocked(aChannel);
        if (!voice)
        {
            FailUnknownHandle();
            return AUDIO_INVALID_POSITION;
        }
        Succeed();
        return std::min(voice->position, voice->frameCount) * voice->channels * BYTES_PER_SAMPLE;
    }

    uint64_t AudioMixer::GetLength(AudioChannel aChannel)
    {
        std::lock_guard lock(myMutex);
        const Voice* voice = FindVoiceLocked(aChannel);
        if (!voice)
        {
            FailUnknownHandle();
            return AUDIO_INVALID_POSITION;
        }
        Succeed();
        return voice->frameCount * voice->channels * BYTES_PER_SAMPLE;
    }

    // Ready, Stopped and unknown handles all report Stopped; only the last one records an error.
    AudioActivity AudioMixer::IsActive(AudioChannel aChannel)
    {
        std::lock_guard lock(myMutex);
        const Voice* voice = FindVoiceLocked(aChannel);
        if (!voice)
        {
            FailUnknownHandle();
            return AudioActivity::Stopped;
        }
        Succeed();
        return voice->state == VoiceState::Playing ? AudioActivity::Playing : AudioActivity::Stopped;
    }

    // This is the only query here that leaves myLastError as it was.
    size_t AudioMixer::CountPlayingChannels()
    {
        std::lock_guard lock(myMutex);
        return static_cast<size_t>(std::count_if(myVoices.begin(), myVoices.end(), [](const Voice& aVoice) { return aVoice.state == VoiceState::Playing; }));
    }

    // This is only for the no-device mode; with a device open, the callback owns mixing and this
    // returns Busy. someOut needs aFrameCount * AUDIO_OUTPUT_CHANNELS interleaved floats.
    bool AudioMixer::Render(float* someOut, size_t aFrameCount)
    {
        std::lock_guard lock(myMutex);
        if (!myInitialised)
            return Fail(AudioError::NotInitialised);
        if (myDevice != 0)
            return Fail(AudioError::Busy);
        if (aFrameCount > 0 && !someOut)
            return Fail(AudioError::IllegalParameter);
        MixLocked(someOut, aFrameCount);
        return Succeed();
    }

    // Pan is linear on the opposite side only. Example: volume 1 and pan -0.25 give a left gain of
    // 1 and a right gain of 0.75, scaled by 1/32768 so full-scale int16 maps near 1.0.
    void AudioMixer::MixLocked(float* someOut, size_t aFrameCount)
    {
        std::fill(someOut, someOut + aFrameCount * AUDIO_OUTPUT_CHANNELS, 0.0f);
        constexpr float SCALE = 1.0f / 32768.0f;
        for (Voice& voice : myVoices)
        {
            if (voice.state != VoiceState::Playing)
                continue;
            const float left = voice.volume * (voice.pan > 0.0f ? 1.0f - voice.pan : 1.0f) * SCALE;
            const float right = voice.volume * (voice.pan < 0.0f ? 1.0f + voice.pan : 1.0f) * SCALE;
            const int16_t* data = voice.data->data();
            const uint32_t channels = voice.channels;
            size_t written = 0;
            // The loop lets a looping voice wrap inside one buffer. Example: 1024 frames requested
            // at position 900 of 1000 mixes 100 frames, wraps to 0, then mixes 924.
            while (written < aFrameCount && voice.state == VoiceState::Playing)
            {
                const size_t count = static_cast<size_t>(std::min<uint64_t>(aFrameCount - written, voice.frameCount - voice.position));
                float* out = someOut + written * AUDIO_OUTPUT_CHANNELS;
                const int16_t* in = data + voice.position * channels;
                if (channels == 1)
                {
                    for (size_t i = 0; i < count; ++i)
                    {
                        out[2 * i] += in[i] * left;
                        out[2 * i + 1] += in[i] * right;
                    }
                }
                else
                {
                    for (size_t i = 0; i < count; ++i)
                    {
                        out[2 * i] += in[2 * i] * left;
                        out[2 * i + 1] += in[2 * i + 1] * right;
                    }
                }
                written += count;
                voice.position += count;
                if (voice.position >= voice.frameCount)
                {
                    if (voice.flags & AUDIO_SAMPLE_LOOP)
                    {
                        voice.position = 0;
                    }
                    else
                    {
                        // Ended: the handle keeps answering, position = length, inactive.
                        voice.state = VoiceState::Stopped;
                        // The ended voice joins the reuse queue after voices that stopped earlier.
                        voice.order = ++myPlayCounter;
                    }
                }
            }
        }
        // Clipping happens after all voices are summed, so an overloaded sum saturates at ±1.
        for (size_t i = 0; i < aFrameCount * AUDIO_OUTPUT_CHANNELS; ++i)
            someOut[i] = std::clamp(someOut[i], -1.0f, 1.0f);
    }

    // Runs on SDL's audio thread. Example: 8192 bytes of stereo float are 1024 frames. Taking
    // myMutex here is why Init and CloseDeviceLocked call SDL without it.
    void AudioMixer::DeviceCallback(void* aUserData, uint8_t* aStream, int aLength)
    {
        auto* mixer = static_cast<AudioMixer*>(aUserData);
        const size_t frames = static_cast<size_t>(aLength) / (sizeof(float) * AUDIO_OUTPUT_CHANNELS);
        std::lock_guard lock(mixer->myMutex);
        if (!mixer->myInitialised)
        {
            std::memset(aStream, 0, static_cast<size_t>(aLength));
            return;
        }
        // SDL hands us the buffer in the format we asked for (32-bit float stereo).
        mixer->MixLocked(reinterpret_cast<float*>(aStream), frames);
    }

    // Created on first use and never deleted, so this instance's destructor and its Free do not
    // run at exit.
    AudioMixer& GetAudioMixer()
    {
        static AudioMixer* mixer = new AudioMixer();
        return *mixer;
    }
}

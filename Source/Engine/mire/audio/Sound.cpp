/*
 * Wraps one sample loaded through the shared AudioOut instance. Init resolves the asset path,
 * loads the sample and raises its playback limit. Play starts it and stores the channel id in
 * myChannel, which SetPan later addresses. SetVolume and StopChannel act on whatever channel id
 * they are given, not only this sound's.
 */
#include "mire/audio/Sound.h"

#include "Platform/audio/Audio.h"
#include "mire/audio/AudioOut.h"
#include "mire/settings/Settings.h"

#include <cstdio>

namespace Vela
{
    namespace
    {
        // Written into the sample's maxPlaybacks in Init, so up to this many playbacks of one
        // sample can overlap.
        constexpr uint32_t MAX_SIMULTANEOUS_PLAYBACKS = 8;
    }

    void Sound::Init(const char* aPath, bool aLoop)
    {
        // A null path is logged and resolved as an empty string rather than handed to printf.
        const char* path = aPath ? aPath : "";
        printf("Init called for: %s\n", path);
        AudioOut& output = AudioOut::GetOrCreateInstance();
        const std::string file = Settings::ResolveAssetPath(path);
        // An unresolved path is only logged. Load still runs with the empty name, and a NO_SAMPLE
        // result then ends Init.
        if (file.empty())
        {
            printf("Sound file not found (it will not play): %s\n", path);
        }
        mySample = output.Load(file, aLoop);
        if (mySample == AudioOut::NO_SAMPLE)
            return;

        // The info is read first so that only maxPlaybacks changes when it is written back. The
        // result and error code are logged, not acted on.
        Platform::AudioSampleInfo info;
        Platform::AudioSampleGetInfo(mySample, &info);
        info.maxPlaybacks = MAX_SIMULTANEOUS_PLAYBACKS;
        const bool result = Platform::AudioSampleSetInfo(mySample, &info);
        printf("SetInfo for %s: max=%d | result=%d | error=%d\n", path, static_cast<int>(MAX_SIMULTANEOUS_PLAYBACKS), result ? 1 : 0,
               Platform::AudioErrorGetCode());
    }

    bool Sound::Play()
    {
        if (mySample == AudioOut::NO_SAMPLE)
            return false;
        // Only Init creates the instance, so it may be missing here; Play then reports false.
        AudioOut* output = AudioOut::GetInstance();
        return output && output->Play(mySample, &myChannel, myVolume);
    }

    void Sound::SetPan(Vector2<float> aPan)
    {
        myPan = aPan;
        Platform::AudioChannelSetAttribute(myChannel, Platform::AudioAttribute::Pan, aPan.x);
    }

    void Sound::SetVolume(unsigned aChannel, float aVolume)
    {
        Platform::AudioChannelSetAttribute(aChannel, Platform::AudioAttribute::Volume, aVolume);
    }

    void Sound::StopChannel(unsigned aChannel, bool aImmediate)
    {
        // Channel 0 is treated as no channel and ignored.
        if (aChannel == 0)
            return;
        printf("StopChannel: %u | immediate: %d\n", aChannel, aImmediate ? 1 : 0);
        // Otherwise the channel is not stopped; only its flags are changed through
        // AudioChannelFlags with AUDIO_SAMPLE_LOOP.
        if (aImmediate)
            Platform::AudioChannelStop(aChannel);
        else
            Platform::AudioChannelFlags(aChannel, 0, Platform::AUDIO_SAMPLE_LOOP);
    }
}

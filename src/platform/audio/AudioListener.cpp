/*
 * Registers the listener with Audio while it is switched on; attached_ keeps the destructor from
 * detaching one that onDisable has already taken off.
 */
#include "platform/audio/AudioListener.h"

#include "platform/audio/Audio.h"
#include "platform/core/Registration.h"

namespace tobbin {

AudioListener::~AudioListener() {
    if (attached_) Audio::detach(*this);
}

void AudioListener::onEnable() {
    Audio::attach(*this);
    attached_ = true;
}

void AudioListener::onDisable() {
    Audio::detach(*this);
    attached_ = false;
}

TOBBIN_REGISTER(AudioListener) {}

}  // namespace tobbin

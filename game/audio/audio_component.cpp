/*
 * Registers the settings control and exposes its group choice as the "type" field.
 */
#include "game/audio/audio_component.hpp"

TL_REGISTER_COMPONENT(Quillmere::AudioPooling::AudioComponent);

namespace Quillmere::AudioPooling {

void AudioComponent::Describe(tl::FieldSet<AudioComponent>& f) { f.Field("type", &AudioComponent::type); }

}  // namespace Quillmere::AudioPooling

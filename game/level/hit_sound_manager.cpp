/*
 * Draws a sound per channel at Start, gets its effect ready on first sight and plays it when
 * something tagged Player touches the object. Collision and trigger both lead to PlayOn, which
 * fills in a missing draw or effect itself. A finished play clears its channel and draws again.
 */
#include "game/level/hit_sound_manager.hpp"

#include "engine/core/game_object.hpp"
#include "engine/physics/collider_2d.hpp"
#include "engine/physics/collision_2d.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefab/component_registry.hpp"
#include "game/audio/audio_manager.hpp"
#include "game/level/level_random.hpp"

using Quillmere::AudioPooling::AudioManager;

void HitSoundManager::Describe(tl::FieldSet<HitSoundManager>& f) {
  f.Field("soundPrimary", &HitSoundManager::soundPrimary)
      .Field("soundSecondary", &HitSoundManager::soundSecondary)
      .Ref("customTrans", &HitSoundManager::customTrans)
      .Field("SetParentToCollider", &HitSoundManager::SetParentToCollider);
}
TL_REGISTER_COMPONENT(HitSoundManager);

// Channel is passed by value but holds references, so writes here reach the members. A sound
// already drawn is kept until data is reset.
void HitSoundManager::Choose(Channel c) {
  if (c.sounds.empty() || c.data) return;
  AudioManager* audio = AudioManager::Instance();
  if (!audio) return;
  const SoundType type = c.sounds[LevelRandom::Get().Range(0, static_cast<int>(c.sounds.size()))];
  c.data = audio->GetAmbient().GetAudioDataFor(type);
}

void HitSoundManager::Start() {
  Choose(Primary());
  Choose(Secondary());
}

void HitSoundManager::Prepare(Channel c) {
  AudioManager* audio = AudioManager::Instance();
  if (c.fx || !c.data || !audio) return;
  if (customTrans || SetParentToCollider) {
    c.fx = audio->GetAmbient().PlaySFX(&*c.data, false);
  } else {
    c.fx = audio->GetAmbient().GetSoundEffectFor(&*c.data, transform()->position());
  }
}

void HitSoundManager::OnBecameVisible() {
  if (_isVisible) return;
  // The flag is not cleared when the object leaves view, so preparation runs on the first sighting
  // only; later effects come from PlayOn.
  _isVisible = true;
  Prepare(Primary());
  Prepare(Secondary());
}

void HitSoundManager::OnBecameInvisible() {
  for (SoundEffectHandle* fx : {&fxPrimary, &fxSecondary}) {
    // A sound still playing is left to finish; an idle effect is given up, while its drawn data
    // stays for the next touch.
    if (*fx && !fx->IsPlaying()) {
      fx->StopSource();
      *fx = {};
    }
  }
}

void HitSoundManager::OnCollisionEnter2D(const tl::Collision2D& collision) { OnPlayerContact(collision.gameObject); }

void HitSoundManager::OnTriggerEnter2D(tl::Collider2D* other) {
  OnPlayerContact(other ? other->gameObject() : nullptr);
}

void HitSoundManager::OnPlayerContact(tl::GameObject* other) {
  if (!other || other->tag() != "Player") return;
  PlayOn(Primary(), other->transform());
  PlayOn(Secondary(), other->transform());
}

void HitSoundManager::PlayOn(Channel c, tl::Transform* other) {
  AudioManager* audio = AudioManager::Instance();
  if (c.sounds.empty() || !audio) return;
  if (!c.data) Choose(c);
  if (!c.data) return;
  tl::Transform* attach = SetParentToCollider ? other : customTrans.Get();
  if (!c.fx) {
    tl::Log::Info(gameObject()->name(), " :: ", Quillmere::AudioPooling::SoundTypeName(c.data->soundType));
    c.fx = attach ? audio->GetAmbient().GetSoundEffectFor(&*c.data, attach)
                  : audio->GetAmbient().GetSoundEffectFor(&*c.data, transform()->position());
  } else if (c.fx.IsPlaying()) {
    // A touch during playback neither restarts the sound nor moves it to another parent.
    return;
  } else if (attach && c.fx->thisTransform) {
    c.fx->thisTransform->SetParent(attach, false);
  }
  // Once it has played, the next touch draws its sound anew.
  tl::Ref<HitSoundManager> self(this);
  // The callback may outlive this object, so it carries a flag instead of the Channel, whose
  // references would dangle.
  const bool primary = &c.fx == &fxPrimary;
  c.fx.Play([self, primary] {
    if (!self) return;
    Channel done = primary ? self->Primary() : self->Secondary();
    done.fx = {};
    // Reset before the new draw, because Choose returns at once while data is set.
    done.data.reset();
    Choose(done);
  });
}

void HitSoundManager::OnDestroy() {
  for (SoundEffectHandle* fx : {&fxPrimary, &fxSecondary}) {
    if (*fx) fx->StopSource();
    *fx = {};
  }
  mPrimaryData.reset();
  mSecondaryData.reset();
}

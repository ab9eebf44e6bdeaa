// The sounds the rules ask for and the texts that tell what killed the player.
#pragma once

namespace kelvarn {

// Sound files, relative to the program folder.
inline constexpr const char* SoundBoom = "sound/boom.wav";
inline constexpr const char* SoundChing = "sound/ching.wav";
inline constexpr const char* SoundDig = "sound/dig.wav";
inline constexpr const char* SoundMons = "sound/mons.wav";
inline constexpr const char* SoundPop = "sound/pop.wav";
inline constexpr const char* SoundTada = "sound/tada.wav";
inline constexpr const char* SoundTeleportEven = "sound/teleprt2.wav";
inline constexpr const char* SoundTeleportOdd = "sound/teleprt3.wav";
inline constexpr const char* SoundThud = "sound/thud2.wav";

// KilledBy texts; the last one set in a turn is the one shown.
inline constexpr const char* KilledByMonster = "a hungry monster.";
inline constexpr const char* KilledByBabies = "the little monsters.";
inline constexpr const char* KilledByPoison = "stepping in poison.";
inline constexpr const char* KilledByBomb = "a bomb.";
inline constexpr const char* KilledByTime = "running out of time.";
inline constexpr const char* KilledByBoulder = "a falling boulder.";
inline constexpr const char* KilledByArrow = "a speeding arrow.";
inline constexpr const char* KilledByExplosion = "an exploding bomb.";

} // namespace kelvarn

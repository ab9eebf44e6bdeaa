#!/usr/bin/env bash
# Synthesises Kelvarn's nine game sounds with sox and levels them to the same loudness.
#
#   kelvarn/data/sound/make-sounds.sh     rewrites the .wav files beside this script
#
# The files are committed, so the program needs nothing at run time; run this again after changing a sound.
# Output: 44100 Hz, mono, 16-bit PCM WAV. The same sox version gives the same bytes on every run (-R).
set -euo pipefail

here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
command -v sox >/dev/null || {
    echo "make-sounds.sh: sox is needed (Debian package sox)" >&2
    exit 1
}

readonly RATE=44100
# Every sound's loudest 200 ms, heard through a rough ear weighting (deep bass counts less, presence more), is
# brought to this level, so that a thud and a chime sound equally loud. A sound shorter than that counts as if
# padded with silence, as the ear hears a very short sound quieter.
readonly LOUDNESS_DB=-17
readonly WINDOW_S=0.2
# No sample may go above this peak level.
readonly CEILING_DB=-1

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# part NAME 'SYNTH-ARGS' SOX-EFFECTS...: synthesises one mono piece of a sound into the work folder, then runs the
# effects over it. The wave starts 12 dB below full scale, so that effects and mixing never clip; the levelling at
# the end sets the final level.
part() {
    local name=$1 synth=$2
    shift 2
    # shellcheck disable=SC2086 # the synth arguments are one word list
    sox -R -D -n -r "$RATE" -c 1 -e floating-point -b 32 "$work/$name.wav" synth $synth gain -12 "$@"
}

# later NAME SECONDS: the piece NAME starts SECONDS later (silence in front).
later() {
    sox -R -D "$work/$1.wav" "$work/$1.late.wav" pad "$2"
    mv "$work/$1.late.wav" "$work/$1.wav"
}

# mix NAME PIECE...: NAME is the sum of the pieces (sox -m would halve each one: -v 1 keeps their levels).
mix() {
    local name=$1 inputs=()
    shift
    for piece in "$@"; do
        inputs+=(-v 1 "$work/$piece.wav")
    done
    sox -R -D -m "${inputs[@]}" "$work/$name.wav"
}

# shape NAME SOX-EFFECTS...: runs effects over the piece NAME in place.
shape() {
    local name=$1
    shift
    sox -R -D "$work/$name.wav" "$work/$name.shaped.wav" "$@"
    mv "$work/$name.shaped.wav" "$work/$name.wav"
}

# peak_db FILE: the highest sample level of FILE, in dBFS.
peak_db() {
    sox -R -D "$1" -n stats 2>&1 | awk 'index($0, "Pk lev dB") == 1 { print $NF }'
}

# loudness_db FILE: the RMS level, in dBFS, of FILE's loudest stretch of WINDOW_S seconds after the ear weighting.
loudness_db() {
    sox -R -D "$1" -t dat - gain -12 highpass 60 treble 4 1500 | awk -v rate="$RATE" -v window="$WINDOW_S" '
        BEGIN { n = int(rate * window) }
        /^;/ { next }
        {
            x = $2 * $2; sum += x
            if (i >= n) sum -= ring[i % n]
            ring[i % n] = x; i++
            if (sum > best) best = sum
        }
        END { printf "%.2f", 10 * log(best / n) / log(10) + 12 }'
}

# level NAME: writes NAME.wav beside this script at the common loudness, as 16-bit PCM, and reports its levels.
level() {
    local name=$1 loud peak gain
    loud=$(loudness_db "$work/$name.wav")
    peak=$(peak_db "$work/$name.wav")
    gain=$(awk -v l="$loud" -v p="$peak" -v t="$LOUDNESS_DB" -v c="$CEILING_DB" \
        'BEGIN { g = t - l; if (p + g > c) g = c - p; printf "%.2f", g }')
    sox -R -D "$work/$name.wav" -b 16 -e signed-integer "$here/$name.wav" gain "$gain"
    printf '%-9s %5.3f s  loudness %6.2f dB  peak %6.2f dBFS\n' "$name" "$(soxi -D "$here/$name.wav")" \
        "$(loudness_db "$here/$name.wav")" "$(peak_db "$here/$name.wav")"
}

# dig: a short soft scrape of earth, heard on every dirt step: deep noise without hiss, broken into grains.
make_dig() {
    part dig "0.09 brownnoise" highpass 180 lowpass 1400 lowpass 1400 tremolo 45 60 fade q 0.003 0.09 0.07
}

# ching: a coin, two bright plucked notes, the second ringing out.
make_ching() {
    part ching1 "0.08 pluck B5" fade q 0.002 0.08 0.03
    part ching2 "0.40 pluck E6 synth pluck mix E7" fade q 0.002 0.40 0.34
    later ching2 0.065
    mix ching ching1 ching2
}

# mons: a monster's low growl that sinks in pitch.
make_mons() {
    part mons "0.45 sawtooth 190+85" tremolo 22 40 lowpass 900 overdrive 4 lowpass 1600 fade q 0.01 0.45 0.2
}

# pop: a small round pop, a quick drop in pitch with a click on top.
make_pop() {
    part popTone "0.09 sine 1100/180" fade q 0.001 0.09 0.07
    part popClick "0.012 whitenoise" highpass 2000 fade q 0 0.012 0.01 gain -8
    mix pop popTone popClick
}

# tada: a short rising fanfare that ends on a held chord.
make_tada() {
    part tada1 "0.12 pluck C5" fade q 0.003 0.12 0.04
    part tada2 "0.12 pluck E5" fade q 0.003 0.12 0.04
    part tada3 "0.12 pluck G5" fade q 0.003 0.12 0.04
    part tadaEnd "0.62 triangle C5 synth triangle mix E5 synth triangle mix G5 synth triangle mix C6" \
        tremolo 6 20 lowpass 3500 fade q 0.01 0.62 0.38
    later tada2 0.11
    later tada3 0.22
    later tadaEnd 0.33
    mix tada tada1 tada2 tada3 tadaEnd
    shape tada pad 0 0.2 reverb 30 50 60 fade q 0 1.15 0.25
}

# teleprt2: a shimmering sweep upwards.
make_teleprt2() {
    part teleprt2 "0.45 sine 350/1500" tremolo 28 50 phaser 0.8 0.74 3 0.4 0.5 -t fade q 0.02 0.45 0.15
}

# teleprt3: the same shimmer sweeping downwards.
make_teleprt3() {
    part teleprt3 "0.45 sine 1500/350" tremolo 28 50 phaser 0.8 0.74 3 0.4 0.5 -t fade q 0.02 0.45 0.15
}

# thud2: a heavy stone landing: a deep knock with a dull crunch.
make_thud2() {
    part thudBody "0.26 sine 130/42" fade q 0.002 0.26 0.22
    part thudGrit "0.08 brownnoise" lowpass 700 fade q 0.001 0.08 0.07 gain -4
    mix thud2 thudBody thudGrit
}

# boom: an explosion: a burst of rumbling noise over a falling bass, dying away.
make_boom() {
    part boomNoise "0.85 brownnoise synth whitenoise mix" lowpass 900 overdrive 10 fade q 0.004 0.85 0.75
    part boomBass "0.6 sine 75/28" fade q 0.003 0.6 0.5
    mix boom boomNoise boomBass
    shape boom pad 0 0.15 reverb 20 40 50 fade q 0 1.0 0.3
}

for sound in boom ching dig mons pop tada teleprt2 teleprt3 thud2; do
    "make_$sound"
    level "$sound"
done

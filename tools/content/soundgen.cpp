// Synthesises the game's sounds and music from text descriptions:
//   zn_soundgen sfx  <in.sfx>  <out>   a sound effect: voices of oscillators or noise with
//                                      envelopes, pitch sweeps, arpeggios and filters
//   zn_soundgen song <in.song> <out>   a piece of music: instruments (the same voices)
//                                      played by a step sequencer from chords, note lines
//                                      and drum lines, section by section
// The formats are described in data/src/sound/README.md and data/src/music/README.md.
// An output named "*.ogg" is Ogg Vorbis, any other 16-bit PCM WAV.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "tools/content/ogg_out.h"
#include "tools/content/source_lines.h"

namespace {

using content::SourceLine;

// Turns a text description into samples and writes them as a sound file. Effects and songs share
// the core: lines are parsed into Voice settings, RenderVoice adds each sounding voice into float
// channels, Finish scales the sum to the wanted peak and WriteSound encodes it. An effect is mono
// and its voices carry their own start times; a song is stereo, and a step sequencer places its
// voices before the reverb is added and the tail folded back. Noise seeds come from line numbers
// or a running count, so the same input gives the same noise.
constexpr double kPi = 3.14159265358979323846;

enum class Wave { kSine, kSquare, kSaw, kTriangle, kNoise };

// One sounding voice: what an sfx "voice" line or a song "instrument" line describes.
struct Voice {
  Wave wave = Wave::kSine;
  double freq = 0;      // Hz; 0 takes the note's pitch (songs)
  double freq_to = 0;   // end of the sweep; 0 for none
  double glide = 0;     // seconds the sweep takes; 0 means the whole voice
  bool linear = false;  // sweep linearly instead of by equal ratios
  // In seconds. A negative dur means up to the end of the sound; songs take their timing from the
  // steps instead.
  double start = 0, dur = -1;
  // Attack, decay and release are seconds, while sustain is the level held between decay and
  // release.
  double attack = 0.005, decay = 0.05, sustain = 0.8, release = 0.05;
  double gain = 0.5;
  double duty = 0.5;
  double vib_rate = 0, vib_depth = 0;  // Hz, semitones
  double bend = 0, bend_time = 0;      // start this many semitones off, reach the pitch in bend_time
  // Cutoffs in Hz, where 0 leaves the filter out. With lowpass_to set, the cutoff moves there over
  // the whole voice, release included.
  double lowpass = 0, lowpass_to = 0, resonance = 0.7;
  double highpass = 0;
  std::vector<double> arp;  // semitone offsets stepped through
  double arp_step = 0.05;
  int unison = 1;
  // This is the full spread from the lowest oscillator to the highest, not the step between
  // neighbours.
  double detune = 0;  // cents between unison oscillators
  double pan = 0;     // -1 left .. 1 right (songs)
};

double ParseWave(const SourceLine& l, size_t i, Wave& w) {
  const std::string& s = l.At(i);
  if (s == "sine") w = Wave::kSine;
  else if (s == "square") w = Wave::kSquare;
  else if (s == "saw") w = Wave::kSaw;
  else if (s == "triangle") w = Wave::kTriangle;
  else if (s == "noise") w = Wave::kNoise;
  else l.Fail("unknown wave '" + s + "'");
  return 0;
}

// Reads "key value..." pairs from word `i` on.
void ParseVoice(const SourceLine& l, size_t i, Voice& v, bool in_song) {
  while (i < l.words.size()) {
    const std::string& key = l.words[i++];
    auto num = [&]() { return l.Number(i++); };
    if (key == "wave") {
      ParseWave(l, i++, v.wave);
    } else if (key == "freq") {
      v.freq = num();
    } else if (key == "to") {
      v.freq_to = num();
    } else if (key == "glide") {
      v.glide = num();
    } else if (key == "linear") {
      v.linear = true;
    } else if (key == "start" && !in_song) {
      v.start = num();
    } else if (key == "dur" && !in_song) {
      v.dur = num();
    } else if (key == "env") {
      v.attack = num();
      v.decay = num();
      v.sustain = num();
      v.release = num();
    } else if (key == "gain") {
      v.gain = num();
    } else if (key == "duty") {
      v.duty = num();
    } else if (key == "vibrato") {
      v.vib_rate = num();
      v.vib_depth = num();
    } else if (key == "bend") {
      v.bend = num();
      v.bend_time = num();
    } else if (key == "lowpass") {
      v.lowpass = num();
      // A "to" straight after the cutoff belongs to the filter. The pitch sweep's own "to"
      // therefore has to stand elsewhere, for instance right after "freq".
      if (i < l.words.size() && l.words[i] == "to") {
        ++i;
        v.lowpass_to = num();
      }
    } else if (key == "resonance") {
      v.resonance = num();
    } else if (key == "highpass") {
      v.highpass = num();
    } else if (key == "arp") {
      v.arp.clear();
      std::string list = l.At(i++);
      // Splits the list at its commas: "0,4,7" gives three offsets. An empty item, as in "0,,7",
      // is refused rather than read as zero.
      for (size_t p = 0; p < list.size();) {
        size_t q = list.find(',', p);
        if (q == std::string::npos) q = list.size();
        char* end = nullptr;
        std::string item = list.substr(p, q - p);
        double d = std::strtod(item.c_str(), &end);
        if (item.empty() || *end != 0) l.Fail("arp wants comma-separated semitones, not '" + list + "'");
        v.arp.push_back(d);
        p = q + 1;
      }
      v.arp_step = num();
    } else if (key == "unison") {
      v.unison = l.Int(i++);
      v.detune = num();
      if (v.unison < 1 || v.unison > 8) l.Fail("unison takes 1 to 8 oscillators");
    } else if (key == "pan") {
      v.pan = std::clamp(num(), -1.0, 1.0);
    } else {
      l.Fail("unknown voice setting '" + key + "'");
    }
  }
  // Checked after the loop, so the final values count whatever the order of the words.
  if (v.attack < 0 || v.decay < 0 || v.release < 0 || v.sustain < 0) l.Fail("envelope times must not be negative");
  if (v.duty <= 0 || v.duty >= 1) l.Fail("duty lies between 0 and 1");
}

// Deterministic noise, so every build makes the same files.
struct Rng {
  uint32_t s;
  // A xorshift step: a state of zero would stay zero for good, so RenderVoice sets the lowest bit
  // of the seed. Results lie between -1 and 1.
  double Next() {
    s ^= s << 13;
    s ^= s >> 17;
    s ^= s << 5;
    return double(s) / 2147483648.0 - 1.0;
  }
};

// Band-limited step correction for the square and saw (polynomial BLEP).
double PolyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

// State-variable filter (trapezoidal), low- and high-pass outputs.
struct Svf {
  // The filter's memory between samples. Each sound needs its own Svf, started from zero, with its
  // samples run through in order.
  double ic1 = 0, ic2 = 0;
  // The coefficients of the last cutoff and q: most filters hold theirs for the whole note.
  double cutoff_ = -1, q_ = -1, k = 0, a1 = 0, a2 = 0, a3 = 0;
  // Recomputes the coefficients only when the cutoff or q differs from the last call; the starting
  // values of -1 make the first call do so.
  void Run(double x, double cutoff, double q, double rate, double& low, double& high) {
    if (cutoff != cutoff_ || q != q_) {
      cutoff_ = cutoff;
      q_ = q;
      // The tangent grows without bound toward half the sample rate, so the cutoff stops at 0.45
      // of the rate: 9922.5 Hz for a rate of 22050.
      double g = std::tan(kPi * std::min(cutoff, rate * 0.45) / rate);
      k = 1.0 / std::max(q, 0.05);
      a1 = 1.0 / (1.0 + g * (g + k));
      a2 = g * a1;
      a3 = g * a2;
    }
    double v3 = x - ic2;
    double v1 = a1 * ic1 + a2 * v3;
    double v2 = ic2 + a2 * ic1 + a3 * v3;
    ic1 = 2 * v1 - ic1;
    ic2 = 2 * v2 - ic2;
    low = v2;
    high = x - k * v1 - v2;
  }
};

// The level at time t of a note released at `gate`. With attack or decay 0 its branch is not
// entered for t from 0 on, so neither division meets a zero.
double Envelope(const Voice& v, double t, double gate) {
  double level;
  if (t < v.attack) {
    level = v.attack > 0 ? t / v.attack : 1;
  } else if (t < v.attack + v.decay) {
    level = 1 - (1 - v.sustain) * (t - v.attack) / v.decay;
  } else {
    level = v.sustain;
  }
  if (t > gate) {
    // Release from the level held at the gate.
    double held = Envelope(v, gate, gate + 1);
    level = v.release > 0 ? held * std::max(0.0, 1 - (t - gate) / v.release) : 0;
  }
  return level;
}

// Adds one voice sounding `pitch` Hz (when the voice has no pitch of its own) for `gate`
// seconds, plus its release, into the channels at sample `at`.
void RenderVoice(const Voice& v, double pitch, double gate, int rate, size_t at, std::vector<std::vector<float>>& out,
                 uint32_t seed) {
  const double base = v.freq > 0 ? v.freq : pitch;
  const double length = gate + v.release;
  const size_t n = size_t(length * rate);
  Rng rng{seed | 1};
  std::vector<double> phase(size_t(v.unison)), detune(phase.size());
  for (size_t u = 0; u < phase.size(); ++u) {
    // Unison oscillators start evenly spread over the period, so they do not all peak together on
    // the first sample. A single one starts at 0.
    phase[u] = double(u) / double(v.unison);
    // Spreads the oscillators evenly around the pitch: three with a detune of 20 sit at -10, 0 and
    // 10 cents. A single one skips this, as it would divide by zero.
    double cents = v.unison > 1 ? v.detune * (double(u) / (v.unison - 1) - 0.5) : 0;
    detune[u] = std::pow(2.0, cents / 1200.0);
  }
  double held = 0, hold_phase = 0;
  Svf lp, hp;
  const double glide = v.glide > 0 ? v.glide : length;
  // The squares of the two gains add up to 1, which keeps the power the same wherever the voice is
  // placed; in the centre both are 0.71.
  const double pan_l = std::sqrt(0.5 * (1 - v.pan)), pan_r = std::sqrt(0.5 * (1 + v.pan));
  for (size_t i = 0; i < n; ++i) {
    const double t = double(i) / rate;
    double f = base;
    if (v.freq_to > 0) {
      double k = std::min(1.0, t / glide);
      // Equal ratios sound like an even slide: from 200 to 800 Hz the halfway point is 400, where
      // the linear sweep has 500.
      f = v.linear ? base + (v.freq_to - base) * k : base * std::pow(v.freq_to / base, k);
    }
    double semis = 0;
    // The offsets repeat for as long as the voice sounds. With a step of 0.05, t = 0.12 is in step
    // 2 and takes the third offset.
    if (!v.arp.empty()) semis += v.arp[size_t(t / v.arp_step) % v.arp.size()];
    if (v.vib_rate > 0) semis += v.vib_depth * std::sin(2 * kPi * v.vib_rate * t);
    if (v.bend_time > 0 && t < v.bend_time) semis += v.bend * (1 - t / v.bend_time);
    // Arpeggio, vibrato and bend are added up in semitones first, so one power turns them into a
    // factor on the swept pitch.
    if (semis != 0) f *= std::pow(2.0, semis / 12.0);
    double s = 0;
    if (v.wave == Wave::kNoise) {
      // Sample-and-hold at the pitch when one is given, white otherwise.
      if (f <= 0) {
        s = rng.Next();
      } else {
        hold_phase += f / rate;
        // A new random value is drawn each time the phase passes a whole period and is held until
        // the next: at 1000 Hz and a rate of 22050 that is about 22 samples. The first sample
        // draws too, so the voice does not begin with silence.
        if (hold_phase >= 1 || i == 0) {
          hold_phase -= std::floor(hold_phase);
          held = rng.Next();
        }
        s = held;
      }
    } else {
      for (size_t u = 0; u < phase.size(); ++u) {
        // The phase is advanced sample by sample instead of being computed from t, so the wave
        // stays continuous while the pitch moves.
        double dt = f * detune[u] / rate;
        double p = phase[u];
        double o = 0;
        switch (v.wave) {
          case Wave::kSine:
            o = std::sin(2 * kPi * p);
            break;
          case Wave::kTriangle:
            o = 1 - 4 * std::fabs(p - 0.5);
            break;
          case Wave::kSaw:
            // The saw climbs from -1 to 1 and drops at the wrap, a downward jump, so the
            // correction is subtracted.
            o = 2 * p - 1 - PolyBlep(p, dt);
            break;
          case Wave::kSquare: {
            // The square jumps up at phase 0 and down at `duty`. q is the phase counted from the
            // second jump, so the same correction serves there with its sign turned.
            o = (p < v.duty ? 1 : -1) + PolyBlep(p, dt);
            double q = p - v.duty;
            if (q < 0) q += 1;
            o -= PolyBlep(q, dt);
            break;
          }
          case Wave::kNoise:
            break;
        }
        s += o;
        p += dt;
        phase[u] = p - std::floor(p);
      }
      // Detuned oscillators drift in and out of step, so their power adds rather than their peaks;
      // four of them are divided by 2, not by 4.
      s /= std::sqrt(double(v.unison));
    }
    if (v.lowpass > 0) {
      // The cutoff sweeps by equal ratios, as the pitch does. A moving cutoff makes the filter
      // work out its coefficients anew as it changes.
      double c = v.lowpass_to > 0 ? v.lowpass * std::pow(v.lowpass_to / v.lowpass, t / length) : v.lowpass;
      double low, high;
      lp.Run(s, c, v.resonance, rate, low, high);
      s = low;
    }
    if (v.highpass > 0) {
      double low, high;
      hp.Run(s, v.highpass, 0.7, rate, low, high);
      s = high;
    }
    s *= v.gain * Envelope(v, t, gate);
    // A voice that runs past the buffer is cut there, and one that starts past it adds nothing.
    // Samples are added, not stored, so voices may overlap; pan has an effect only with two
    // channels.
    if (at + i >= out[0].size()) break;
    if (out.size() == 1) {
      out[0][at + i] += float(s);
    } else {
      out[0][at + i] += float(s * pan_l);
      out[1][at + i] += float(s * pan_r);
    }
  }
}

// Feedback echo on every channel; the right one is delayed a little more, for width.
void Echo(std::vector<std::vector<float>>& out, int rate, double delay, double feedback) {
  for (size_t c = 0; c < out.size(); ++c) {
    size_t d = size_t((delay + 0.011 * c) * rate);
    if (d == 0) continue;
    // The samples read back already hold earlier echoes, which is what makes the echo repeat:
    // feedback 0.5 gives 0.5, then 0.25, and so on. Going forward through the channel is needed
    // for this. A delay of zero samples is skipped above, as it would add each sample to itself.
    for (size_t i = d; i < out[c].size(); ++i) out[c][i] += float(feedback * out[c][i - d]);
  }
}

// A small room: parallel damped combs into allpasses (Schroeder), mixed in at `wet`.
void Reverb(std::vector<std::vector<float>>& out, int rate, double wet, double size) {
  const double combs[4] = {0.0297, 0.0371, 0.0411, 0.0437};
  const double allpasses[2] = {0.005, 0.0017};
  for (size_t c = 0; c < out.size(); ++c) {
    std::vector<float>& x = out[c];
    std::vector<float> sum(x.size(), 0.0f);
    for (double cd : combs) {
      // The room size stretches the four comb delays, and the second channel's are 2.3 ms longer
      // so the two sides do not ring alike. d has to be at least 1 for the ring buffer; the
      // smallest room ParseSong allows still gives several hundred samples.
      size_t d = size_t((cd * size + 0.0023 * c) * rate);
      std::vector<float> buf(d, 0.0f);
      double damp = 0;
      for (size_t i = 0, k = 0; i < x.size(); ++i) {
        double y = buf[k];
        // A running average in the feedback path takes more from high frequencies than from low
        // ones, so the tail grows duller as it dies. The factor of 0.8 below 1 is what makes it
        // die at all.
        damp = 0.7 * y + 0.3 * damp;
        buf[k] = float(x[i] + 0.8 * damp);
        sum[i] += float(y * 0.25);
        k = (k + 1) % d;
      }
    }
    // Two short delays in series break the combs' separate echoes into denser ones. They keep
    // their length whatever the room size.
    for (double ad : allpasses) {
      size_t d = std::max<size_t>(1, size_t(ad * rate));
      std::vector<float> buf(d, 0.0f);
      for (size_t i = 0, k = 0; i < sum.size(); ++i) {
        double b = buf[k];
        double y = -0.5 * sum[i] + b;
        buf[k] = float(sum[i] + 0.5 * b);
        sum[i] = float(y);
        k = (k + 1) % d;
      }
    }
    // At wet 0.15 the dry sound keeps 0.85 of its level and the reverb comes in at 0.30.
    for (size_t i = 0; i < x.size(); ++i) x[i] = float(x[i] * (1 - wet) + sum[i] * wet * 2);
  }
}

// Scales to the peak and, unless the sound loops, fades the last few milliseconds so nothing
// clicks at the end.
void Finish(std::vector<std::vector<float>>& out, int rate, double peak, bool loops) {
  double max = 0;
  for (const auto& ch : out)
    for (float s : ch) max = std::max(max, double(std::fabs(s)));
  // Besides reporting an empty result, this keeps the division below from meeting a zero.
  if (max <= 0) throw std::runtime_error("the sound is silent");
  // One factor is used for every channel, which keeps the balance between left and right.
  double k = peak / max;
  size_t fade = loops ? 0 : std::min(out[0].size(), size_t(0.005 * rate));
  for (auto& ch : out) {
    for (float& s : ch) s = float(s * k);
    // Counts back from the end, so the very last sample is multiplied by 0. At 22050 Hz the fade
    // covers 110 samples, or the whole sound if that is shorter.
    for (size_t i = 0; i < fade; ++i) ch[ch.size() - 1 - i] *= float(double(i) / double(fade));
  }
}

// Writes the lowest byte first, as WAV wants: 0x1234 in two bytes becomes 34 12.
void Put(std::vector<uint8_t>& out, uint32_t v, int bytes) {
  for (int i = 0; i < bytes; ++i) out.push_back(uint8_t(v >> (8 * i)));
}

// Expects at least one channel and equal lengths, as the frame count comes from the first. The
// header takes 44 bytes, and the size field near its start counts what follows the first 8, hence
// 36 + bytes.
std::vector<uint8_t> WavBytes(const std::vector<std::vector<float>>& out, int rate) {
  const uint32_t channels = uint32_t(out.size()), frames = uint32_t(out[0].size());
  const uint32_t bytes = frames * channels * 2;
  std::vector<uint8_t> wav;
  wav.reserve(44 + size_t(bytes));
  const auto tag = [&wav](const char* t) { wav.insert(wav.end(), t, t + 4); };
  tag("RIFF");
  Put(wav, 36 + bytes, 4);
  tag("WAVE");
  tag("fmt ");
  Put(wav, 16, 4);
  Put(wav, 1, 2);
  Put(wav, channels, 2);
  Put(wav, uint32_t(rate), 4);
  Put(wav, uint32_t(rate) * channels * 2, 4);
  Put(wav, channels * 2, 2);
  Put(wav, 16, 2);
  tag("data");
  Put(wav, bytes, 4);
  for (uint32_t i = 0; i < frames; ++i)
    for (uint32_t c = 0; c < channels; ++c) {
      // Clamping comes before the scaling, so a sample beyond full level stays at the limit
      // instead of wrapping round to the other sign.
      long s = std::lround(std::clamp(double(out[c][i]), -1.0, 1.0) * 32767.0);
      Put(wav, uint32_t(uint16_t(int16_t(s))), 2);
    }
  return wav;
}

// Ogg Vorbis when the name ends in ".ogg" (at Vorbis quality 3, which the music was made
// for), 16-bit WAV otherwise.
void WriteSound(const std::string& path, const std::vector<std::vector<float>>& out, int rate) {
  const bool ogg = path.size() >= 4 && path.compare(path.size() - 4, 4, ".ogg") == 0;
  // Encoding comes before the file is opened, so a refused sound leaves an earlier output as it
  // was. Only the Vorbis branch can come back empty; a WAV has at least its header.
  const std::vector<uint8_t> bytes = ogg ? Zarnith::content::OggVorbisBytes(out, rate, 0.3f) : WavBytes(out, rate);
  if (bytes.empty()) throw std::runtime_error(path + ": the Vorbis encoder refused the sound");
  FILE* f = fopen(path.c_str(), "wb");
  if (!f) throw std::runtime_error(path + ": cannot be written");
  const bool written = fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // fclose writes out what is still buffered and can fail on a full disk, so its result counts
  // too. It stands first in the test so that the file is closed even after a short write.
  if (fclose(f) != 0 || !written) throw std::runtime_error(path + ": cannot be written");
}

// ---- sound effects

int MakeSfx(const std::string& in, const std::string& out_path) {
  int rate = 22050;
  double length = 0, peak = 0.8, echo_delay = 0, echo_feedback = 0;
  std::vector<std::pair<Voice, int>> voices;  // with their line numbers
  // The voices are only collected here and rendered after the loop, so the rate and length may
  // follow them in the description.
  for (const SourceLine& l : content::ReadSourceLines(in)) {
    const std::string& key = l.words[0];
    if (key == "rate") {
      rate = l.Int(1);
      if (rate < 8000 || rate > 48000) l.Fail("rate lies between 8000 and 48000");
    } else if (key == "length") {
      length = l.Number(1);
      if (length <= 0 || length > 30) l.Fail("length lies between 0 and 30 seconds");
    } else if (key == "peak") {
      peak = std::clamp(l.Number(1), 0.05, 1.0);
    } else if (key == "echo") {
      echo_delay = l.Number(1);
      echo_feedback = l.Number(2);
      if (echo_feedback < 0 || echo_feedback >= 1) l.Fail("echo feedback lies in [0, 1)");
    } else if (key == "voice") {
      Voice v;
      ParseVoice(l, 1, v, false);
      // Noise may go without a pitch and is then white; the other waves would stand still at 0 Hz.
      if (v.freq <= 0 && v.wave != Wave::kNoise) l.Fail("a voice needs a freq");
      voices.emplace_back(v, l.number);
    } else {
      l.Fail("unknown line '" + key + "'");
    }
  }
  if (length <= 0) throw std::runtime_error(in + ": no length given");
  if (voices.empty()) throw std::runtime_error(in + ": no voice given");
  std::vector<std::vector<float>> out(1, std::vector<float>(size_t(length * rate), 0.0f));
  for (auto& [v, line] : voices) {
    double dur = v.dur >= 0 ? v.dur : length - v.start;
    // dur includes the release, so the gate closes that much earlier. In a sound of 1 second, a
    // voice starting at 0.2 with release 0.05 gets dur 0.8 and gate 0.75, and fades out just at
    // the end.
    double gate = std::max(0.0, dur - v.release);
    // Seeding by line number gives two noise voices different noise; moving a voice to another
    // line can therefore change how it sounds.
    RenderVoice(v, 0, gate, rate, size_t(v.start * rate), out, uint32_t(line) * 2654435761u);
  }
  // The echo comes before Finish so that its sum counts toward the peak. The buffer does not grow
  // for it, so `length` has to leave room for the repeats.
  if (echo_delay > 0) Echo(out, rate, echo_delay, echo_feedback);
  Finish(out, rate, peak, false);
  WriteSound(out_path, out, rate);
  return 0;
}

// ---- songs

// Semitones of a note name such as "c4", "f#3", "bb5" as a MIDI number.
bool ParseNote(const std::string& s, int& midi) {
  // Counted from c, where the octave number changes, which is why a and b have the highest values.
  static const int kBase[7] = {9, 11, 0, 2, 4, 5, 7};  // a b c d e f g
  if (s.size() < 2 || s[0] < 'a' || s[0] > 'g') return false;
  int n = kBase[s[0] - 'a'];
  size_t i = 1;
  if (s[i] == '#') n++, i++;
  else if (s[i] == 'b' && i + 1 < s.size()) n--, i++;
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return false;
  // Gives c4 = 60 and a4 = 69; "bb5" is 11 - 1 + 72 = 82 and "cb4" is 59, below c4.
  midi = n + 12 * (s[i] - '0' + 1);
  return true;
}

double MidiHz(double midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

struct Chord {
  int root = 0;                // pitch class
  std::vector<int> tones;      // semitones above the root: root, third, fifth[, seventh]
};

// The root may be in either case and the rest names the chord: "F#m7" gives root 6 and tones 0, 3,
// 7, 10. An empty name fails in ParseNote, so half chords such as "C/" are refused as well.
bool ParseChord(const std::string& s, Chord& c) {
  int midi;
  size_t i = 1;
  std::string root = s.substr(0, 1);
  if (s.size() > 1 && (s[1] == '#' || s[1] == 'b')) root += s[1], i = 2;
  std::string letter = root;
  for (char& ch : letter) ch = char(std::tolower(ch));
  if (!ParseNote(letter + "4", midi)) return false;
  c.root = midi % 12;
  std::string q = s.substr(i);
  if (q.empty()) c.tones = {0, 4, 7};
  else if (q == "m") c.tones = {0, 3, 7};
  else if (q == "7") c.tones = {0, 4, 7, 10};
  else if (q == "m7") c.tones = {0, 3, 7, 10};
  else if (q == "maj7") c.tones = {0, 4, 7, 11};
  else if (q == "dim") c.tones = {0, 3, 6};
  else if (q == "sus2") c.tones = {0, 2, 7};
  else if (q == "sus4") c.tones = {0, 5, 7};
  else if (q == "add9") c.tones = {0, 4, 7, 14};
  else return false;
  return true;
}

// A chord degree: 1 root, 3 third, 5 fifth, 7 seventh (the octave when the chord has none),
// 8 the octave, and 10, 12, 14 the third, fifth and seventh an octave up.
bool DegreeSemis(const Chord& c, const std::string& d, int& semis) {
  int k;
  if (d == "1") k = 0;
  else if (d == "3") k = 1;
  else if (d == "5") k = 2;
  else if (d == "7") k = 3;
  else if (d == "8") k = 4;
  else if (d == "10") k = 5;
  else if (d == "12") k = 6;
  else if (d == "14") k = 7;
  else return false;
  // Past the octave the index wraps to the chord's own tones, 12 semitones higher: "10" on a minor
  // chord has k = 5, which is tone 1, so 3 + 12 = 15.
  int octave = k >= 4 ? 12 : 0;
  if (k == 4) {
    semis = 12;
    return true;
  }
  k %= 4;
  if (k == 3 && c.tones.size() < 4) {
    semis = 12 + octave;
    return true;
  }
  semis = c.tones[size_t(k)] + octave;
  return true;
}

// One line of a section: what plays at each step.
struct Track {
  enum Kind { kNotes, kChordDegrees, kHits, kPad } kind = kNotes;
  std::string instrument;
  int octave = 4;     // for degrees and pads: the octave of the chord's root
  // One word per step. A list shorter than the section starts over, so a one-bar pattern fills a
  // section of any length.
  std::vector<std::string> steps;
  int line = 0;
};

struct Section {
  int bars = 0;
  std::vector<std::string> chords;  // one per bar (or per half bar, written "x/y")
  std::vector<Track> tracks;
};

struct Song {
  int rate = 44100;
  double tempo = 120;
  int steps_per_bar = 16;
  double reverb = 0.15, room = 1.0;
  double peak = 0.85;
  int transpose = 0;
  std::map<std::string, Voice> instruments;
  std::map<std::string, Section> sections;
  std::vector<std::pair<std::string, int>> order;  // section, transposition
};

// A chord at a step: bar's chord, or its half when written "x/y".
Chord ChordAt(const Section& s, int step, int steps_per_bar, const std::string& file) {
  // A section without a chord line is read as C major, so degrees and pads still have tones to
  // play.
  if (s.chords.empty()) return Chord{0, {0, 4, 7}};
  int bar = step / steps_per_bar;
  // The chord list repeats when the section has more bars than chords. With 16 steps to the bar,
  // "Am/F" plays Am for steps 0 to 7 and F for 8 to 15.
  std::string name = s.chords[size_t(bar) % s.chords.size()];
  size_t slash = name.find('/');
  if (slash != std::string::npos)
    name = (step % steps_per_bar) < steps_per_bar / 2 ? name.substr(0, slash) : name.substr(slash + 1);
  Chord c;
  if (!ParseChord(name, c)) throw std::runtime_error(file + ": unknown chord '" + name + "'");
  return c;
}

void ParseSong(const std::string& in, Song& song) {
  Section* section = nullptr;
  for (const SourceLine& l : content::ReadSourceLines(in)) {
    const std::string& key = l.words[0];
    if (key == "tempo") {
      song.tempo = l.Number(1);
      if (song.tempo < 30 || song.tempo > 300) l.Fail("tempo lies between 30 and 300");
    } else if (key == "steps") {
      song.steps_per_bar = l.Int(1);
      if (song.steps_per_bar < 2 || song.steps_per_bar > 64) l.Fail("steps per bar lie between 2 and 64");
    } else if (key == "reverb") {
      song.reverb = std::clamp(l.Number(1), 0.0, 0.9);
      if (l.words.size() > 2) song.room = std::clamp(l.Number(2), 0.3, 3.0);
    } else if (key == "peak") {
      song.peak = std::clamp(l.Number(1), 0.05, 1.0);
    } else if (key == "instrument") {
      Voice v;
      ParseVoice(l, 2, v, true);
      song.instruments[l.At(1)] = v;
    } else if (key == "section") {
      // A map keeps its elements in place as others are added, so the pointer stays good while
      // more sections are read. Naming a section again reopens it: the bar count is replaced and
      // new tracks are added to the old.
      section = &song.sections[l.At(1)];
      section->bars = l.Int(2);
      if (section->bars < 1 || section->bars > 256) l.Fail("a section has 1 to 256 bars");
    } else if (key == "song") {
      for (size_t i = 1; i < l.words.size(); ++i) {
        std::string w = l.words[i];
        int shift = 0;
        size_t colon = w.find(':');
        if (colon != std::string::npos) {
          // The number after the colon moves that playing of the section by semitones: "verse:2"
          // sounds two higher. Several "song" lines add up to one order.
          shift = std::atoi(w.c_str() + colon + 1);
          w = w.substr(0, colon);
        }
        song.order.emplace_back(w, shift);
      }
    } else {
      if (!section) l.Fail("'" + key + "' outside a section");
      if (key == "chords") {
        section->chords.assign(l.words.begin() + 1, l.words.end());
        for (const std::string& name : section->chords) {
          Chord c;
          size_t slash = name.find('/');
          if (!ParseChord(name.substr(0, slash), c) ||
              (slash != std::string::npos && !ParseChord(name.substr(slash + 1), c)))
            l.Fail("unknown chord '" + name + "'");
        }
        continue;
      }
      Track t;
      t.line = l.number;
      size_t i = 2;
      if (key == "notes") t.kind = Track::kNotes;
      else if (key == "degrees") t.kind = Track::kChordDegrees;
      else if (key == "hits") t.kind = Track::kHits;
      else if (key == "pad") t.kind = Track::kPad;
      else l.Fail("unknown line '" + key + "'");
      t.instrument = l.At(1);
      // An instrument has to be described above the tracks that use it. Section names in a "song"
      // line are checked after the last line instead, so that line may come first.
      if (!song.instruments.count(t.instrument)) l.Fail("unknown instrument '" + t.instrument + "'");
      if (t.kind == Track::kChordDegrees || t.kind == Track::kPad) t.octave = l.Int(i++);
      for (; i < l.words.size(); ++i)
        if (l.words[i] != "|") t.steps.push_back(l.words[i]);
      if (t.steps.empty()) l.Fail("a track needs steps");
      for (const std::string& s : t.steps) {
        int midi;
        bool ok = s == "." || s == "_";
        if (!ok && t.kind == Track::kNotes) ok = ParseNote(s, midi);
        if (!ok && t.kind == Track::kChordDegrees) {
          // Only the spelling of a degree is tested here, so any chord will do. MakeSong relies on
          // this check: it ignores the results of ParseNote and DegreeSemis when it plays the
          // steps.
          Chord c{0, {0, 4, 7}};
          std::string d = s;
          if (!d.empty() && (d.back() == '-' || d.back() == '+')) d.pop_back();
          ok = DegreeSemis(c, d, midi);
        }
        if (!ok && (t.kind == Track::kHits || t.kind == Track::kPad)) ok = s == "x" || s == "X" || s == "o";
        if (!ok) l.Fail("step '" + s + "' does not fit a '" + key + "' line");
      }
      section->tracks.push_back(t);
    }
  }
  if (song.order.empty()) throw std::runtime_error(in + ": no 'song' line");
  for (const auto& [name, shift] : song.order)
    if (!song.sections.count(name)) throw std::runtime_error(in + ": the song names unknown section '" + name + "'");
}

int MakeSong(const std::string& in, const std::string& out_path) {
  Song song;
  ParseSong(in, song);
  // A bar is four beats however many steps divide it: at tempo 120 with 16 steps, a step lasts 60
  // / 120 * 4 / 16 = 0.125 s.
  const double step_s = 60.0 / song.tempo * 4.0 / song.steps_per_bar;
  int total_steps = 0;
  for (const auto& [name, shift] : song.order) total_steps += song.sections[name].bars * song.steps_per_bar;
  const double tail = 2.0;  // room for the last notes' release and the reverb
  std::vector<std::vector<float>> out(2, std::vector<float>(size_t((total_steps * step_s + tail) * song.rate), 0.0f));
  int at_step = 0;
  uint32_t seed = 1;
  for (const auto& [name, shift] : song.order) {
    const Section& sec = song.sections[name];
    const int steps = sec.bars * song.steps_per_bar;
    for (const Track& t : sec.tracks) {
      const Voice& v = song.instruments[t.instrument];
      const int n = int(t.steps.size());
      for (int s = 0; s < steps; ++s) {
        const std::string& w = t.steps[size_t(s % n)];
        // A hold is met here only when no note runs into it, such as at the start of a section,
        // and is then silent.
        if (w == "." || w == "_") continue;
        // A note lasts over the holds ("_") that follow it.
        int len = 1;
        while (s + len < steps && t.steps[size_t((s + len) % n)] == "_") ++len;
        // The gate closes a little before the next step, so repeated notes are heard apart; the
        // instrument's release sounds after it.
        const double gate = len * step_s * 0.92;
        // Computed from the step count each time rather than added up, so rounding to samples does
        // not pile up over a long piece.
        const size_t at = size_t((at_step + s) * step_s * song.rate);
        const Chord c = ChordAt(sec, s, song.steps_per_bar, in);
        // The accents change the gain of a copy, as the instrument is shared by the other notes.
        Voice played = v;
        if (w == "X") played.gain *= 1.3;
        if (w == "o") played.gain *= 0.55;
        auto play = [&](double midi) {
          // The seed moves on with each voice, so repeated noise hits differ from one another yet
          // come out the same in the next build.
          RenderVoice(played, MidiHz(midi + shift + song.transpose), gate, song.rate, at, out, seed++ * 2654435761u);
        };
        if (t.kind == Track::kNotes) {
          int midi;
          ParseNote(w, midi);
          play(midi);
        } else if (t.kind == Track::kHits) {
          // A hit sounds at middle c unless the instrument has a freq of its own, which
          // RenderVoice prefers.
          play(60);
        } else if (t.kind == Track::kPad) {
          // Plays one voice per chord tone. Am at octave 3 gives 48 + 9 plus 0, 3 and 7: notes 57,
          // 60 and 64.
          for (int tone : c.tones) play(12 * (t.octave + 1) + c.root + tone);
        } else {
          std::string d = w;
          int octave = 0;
          if (d.back() == '-') octave = -12, d.pop_back();
          else if (d.back() == '+') octave = 12, d.pop_back();
          int semis;
          DegreeSemis(c, d, semis);
          // For the step "5-" on a G chord at octave 2 this is 36 + 7 + 7 - 12 = 38, which is d2.
          play(12 * (t.octave + 1) + c.root + semis + octave);
        }
      }
    }
    at_step += steps;
  }
  // Reverb runs before the fold below, so its tail is carried over to the start along with the
  // last notes.
  if (song.reverb > 0) Reverb(out, song.rate, song.reverb, song.room);
  // Music loops: what rings on past the last bar is folded onto the first, so the seam is
  // as seamless as any bar line.
  const size_t length = size_t(total_steps * step_s * song.rate);
  for (auto& ch : out) {
    for (size_t i = length; i < ch.size(); ++i) ch[i - length] += ch[i];
    ch.resize(length);
  }
  // Scaling comes after the fold, since the added tail can raise the peak. The loop flag leaves
  // out the closing fade, which would be heard as a dip at the seam.
  Finish(out, song.rate, song.peak, true);
  WriteSound(out_path, out, song.rate);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 || (std::string(argv[1]) != "sfx" && std::string(argv[1]) != "song")) {
    std::fprintf(stderr, "usage: zn_soundgen sfx|song <description> <out.wav>\n");
    return 2;
  }
  return content::RunTool("zn_soundgen", [&] {
    return std::string(argv[1]) == "sfx" ? MakeSfx(argv[2], argv[3]) : MakeSong(argv[2], argv[3]);
  });
}

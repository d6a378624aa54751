/*
 * Encodes one or two channels of float samples into a complete Ogg Vorbis stream held in memory.
 * The samples pass through the analysis state in slices, come out as blocks, then packets, then
 * Ogg pages, and the bytes of each page are appended to the result. One Encoder object owns the
 * library state for the call, so an early return at any stage releases just what was set up.
 * Failure gives an empty vector and, if the caller passed a string, a reason.
 */
#include "tools/content/ogg_out.h"

#include <vorbis/vorbisenc.h>

#include <algorithm>
#include <cmath>

namespace Zarnith::content {

namespace {

// The encoder's state, cleared in the order it was made, however far the making got.
struct Encoder {
  vorbis_info vi;
  vorbis_comment vc;
  vorbis_dsp_state vd;
  vorbis_block vb;
  ogg_stream_state os;
  // Each flag is set only after its init call succeeds, so the destructor skips stages that were
  // never reached.
  bool dsp = false, block = false, stream = false;

  Encoder() {
    vorbis_info_init(&vi);
    vorbis_comment_init(&vc);
  }
  // Runs from the last stage back to the first, because the block refers to the DSP state and the
  // DSP state to vi; vi must therefore outlive both.
  ~Encoder() {
    if (stream) ogg_stream_clear(&os);
    if (block) vorbis_block_clear(&vb);
    if (dsp) vorbis_dsp_clear(&vd);
    vorbis_comment_clear(&vc);
    vorbis_info_clear(&vi);
  }
  Encoder(const Encoder&) = delete;
  Encoder& operator=(const Encoder&) = delete;
};

// Copies at once, since the page only points into the stream's own buffers, which later calls
// reuse.
void Append(std::vector<uint8_t>& out, const ogg_page& page) {
  out.insert(out.end(), page.header, page.header + page.header_len);
  out.insert(out.end(), page.body, page.body + page.body_len);
}

std::vector<uint8_t> Refuse(std::string* why, const std::string& what) {
  if (why) *why = what;
  return {};
}

}  // namespace

std::vector<uint8_t> OggVorbisBytes(const std::vector<std::vector<float>>& channels, int rate, float quality,
                                    std::string* why) {
  if (channels.empty() || channels.size() > 2) return Refuse(why, "one or two channels are encoded");
  const size_t frames = channels[0].size(), block = 4096;
  // With one channel, back() is channels[0] and the test passes trivially; with two it compares
  // the pair.
  if (channels.back().size() != frames) return Refuse(why, "the channels differ in length");
  Encoder e;
  if (vorbis_encode_init_vbr(&e.vi, long(channels.size()), rate, quality) != 0)
    return Refuse(why, "the encoder refuses " + std::to_string(channels.size()) + " channels at " +
                           std::to_string(rate) + " Hz, quality " + std::to_string(int(std::lround(quality * 100))) +
                           "%");
  if (vorbis_analysis_init(&e.vd, &e.vi) != 0) return Refuse(why, "the encoder cannot start");
  e.dsp = true;
  if (vorbis_block_init(&e.vd, &e.vb) != 0) return Refuse(why, "the encoder cannot start");
  e.block = true;
  if (ogg_stream_init(&e.os, 1) != 0) return Refuse(why, "the Ogg stream cannot start");
  e.stream = true;
  ogg_packet header, comment, code;
  if (vorbis_analysis_headerout(&e.vd, &e.vc, &header, &comment, &code) != 0 ||
      ogg_stream_packetin(&e.os, &header) != 0 || ogg_stream_packetin(&e.os, &comment) != 0 ||
      ogg_stream_packetin(&e.os, &code) != 0)
    return Refuse(why, "the encoder cannot write its headers");
  std::vector<uint8_t> out;
  // Flushing ends the page after the headers, so audio data starts on a fresh one, as Ogg Vorbis
  // requires.
  ogg_page page;
  while (ogg_stream_flush(&e.os, &page)) Append(out, page);

  // No end condition here, as a last pass with n = 0 must still run: 10000 frames give 4096, 4096,
  // 1808, then 0.
  for (size_t at = 0;; at += block) {
    const size_t n = at < frames ? std::min(block, frames - at) : 0;
    if (n > 0) {
      float** buf = vorbis_analysis_buffer(&e.vd, int(n));
      if (!buf) return Refuse(why, "the encoder has no buffer for the samples");
      for (size_t c = 0; c < channels.size(); ++c)
        std::copy(channels[c].begin() + long(at), channels[c].begin() + long(at + n), buf[c]);
    }
    if (vorbis_analysis_wrote(&e.vd, int(n)) != 0)  // 0 marks the end
      return Refuse(why, "the encoder refuses the samples");
    // One slice may complete no block or several, so drain them all before submitting more.
    while (vorbis_analysis_blockout(&e.vd, &e.vb) == 1) {
      if (vorbis_analysis(&e.vb, nullptr) != 0 || vorbis_bitrate_addblock(&e.vb) != 0)
        return Refuse(why, "the encoder fails on a block");
      ogg_packet packet;
      while (vorbis_bitrate_flushpacket(&e.vd, &packet)) {
        if (ogg_stream_packetin(&e.os, &packet) != 0) return Refuse(why, "the Ogg stream refuses a packet");
        while (ogg_stream_pageout(&e.os, &page)) Append(out, page);
      }
    }
    // Leaves only after the drain above, which also collects the blocks released by the end mark.
    if (n == 0) break;
  }
  while (ogg_stream_flush(&e.os, &page)) Append(out, page);
  return out;
}

}  // namespace Zarnith::content

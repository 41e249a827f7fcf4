// CompressLzma with Debian's liblzma: its raw LZMA1 encoder, which writes the stream the
// stub's decoder reads.
#include <lzma.h>

#include <vector>

#include "PackWriter.h"

bool CompressLzma(int level, uint64_t total, IPackInput& input, IPackOutput& output,
                  uint8_t props[5], std::string& error) {
  lzma_options_lzma options;
  // liblzma returns true here when it does not support the preset.
  if (lzma_lzma_preset(&options, static_cast<uint32_t>(level))) {
    error = "no compression level " + std::to_string(level);
    return false;
  }
  // A dictionary larger than the data gains nothing and costs the stub memory.
  if (total < options.dict_size) {
    options.dict_size = total < LZMA_DICT_SIZE_MIN ? LZMA_DICT_SIZE_MIN : static_cast<uint32_t>(total);
  }
  lzma_filter filters[] = {{LZMA_FILTER_LZMA1, &options}, {LZMA_VLI_UNKNOWN, nullptr}};
  lzma_stream stream = LZMA_STREAM_INIT;
  if (lzma_raw_encoder(&stream, filters) != LZMA_OK) {
    error = "the LZMA encoder cannot start (memory?)";
    return false;
  }
  // The raw encoder writes no header, so the property bytes are built here. With lc 3, lp 0 and pb
  // 2 the first is (2 * 5 + 0) * 9 + 3 = 93; the dictionary size follows, lowest byte first: 65536
  // gives 0, 0, 1, 0.
  props[0] = static_cast<uint8_t>((options.pb * 5 + options.lp) * 9 + options.lc);
  for (int i = 0; i < 4; ++i) props[1 + i] = static_cast<uint8_t>(options.dict_size >> (8 * i));

  std::vector<uint8_t> in(1 << 16), out(1 << 16);
  bool ok = true, finished = false;
  lzma_action action = LZMA_RUN;
  while (ok && !finished) {
    // Input is read again only when the last block is used up; an empty read switches to
    // LZMA_FINISH for good, and the encoder then only drains.
    if (stream.avail_in == 0 && action == LZMA_RUN) {
      stream.next_in = in.data();
      stream.avail_in = input.Read(in.data(), in.size());
      if (input.Failed()) ok = false;
      if (stream.avail_in == 0) action = LZMA_FINISH;
    }
    stream.next_out = out.data();
    stream.avail_out = out.size();
    // After a failed read the encoder is not called; the substituted code takes the exit below and
    // leaves error untouched.
    const lzma_ret result = ok ? lzma_code(&stream, action) : LZMA_PROG_ERROR;
    if (result != LZMA_OK && result != LZMA_STREAM_END) {
      if (ok) error = "the LZMA encoder failed (" + std::to_string(result) + ")";
      ok = false;
      break;
    }
    // The encoder's last bytes are written before finished ends the loop.
    if (!output.Write(out.data(), out.size() - stream.avail_out)) ok = false;
    finished = result == LZMA_STREAM_END;
  }
  lzma_end(&stream);
  return ok;
}

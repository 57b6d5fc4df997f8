#pragma once
// A fast deflate writer (RFC 1951) for the PNG encoder: bytes are handed over piece by piece
// and leave as dynamic Huffman blocks. Matches are taken greedily from three candidates: the run
// of one byte, the pixel before, and the last place of the same four bytes (a one-entry hash
// table). On filtered plan pages this is several times faster than zlib's fastest level, whose
// time goes mostly into coding symbol after symbol, at about the same size. Also the Adler-32
// checksum of the zlib wrapper, sixteen bytes per step.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace razad_basis::deflate {

// The Adler-32 checksum of `size` bytes, continuing from `adler` (1 to start).
std::uint32_t adler32(std::uint32_t adler, const std::uint8_t* data, std::size_t size);

// Huffman code lengths for the symbol frequencies `freq[0 … count)`, none longer than `limit` bits
// (count at most 286 and at most 2^limit; the frequencies add up to less than 2^32); unused
// symbols get 0. With at least two used symbols the code is complete, as the decoders demand; a
// single one gets one bit.
void code_lengths(const std::uint32_t* freq, unsigned count, unsigned limit, std::uint8_t* lengths);

class Writer {
public:
    // The compressed bytes are appended to `out`, which must outlive the writer.
    explicit Writer(std::string& out);

    // Room for the next `size` bytes of input, to be filled and then handed over with `commit`.
    // The pointer is valid until the next call.
    std::uint8_t* reserve(std::size_t size);
    void commit(std::size_t size);

    // Compresses what is left. `last`: the stream ends here (final block); otherwise it ends on a
    // byte boundary with an empty stored block, so that another stream's blocks may follow.
    void finish(bool last);

private:
    void tokenize(std::size_t limit);
    void flush_block(bool last);

    std::string& out_;
    std::vector<std::uint8_t> window_;  // the last 32 KiB already coded, then the pending input
    std::size_t pos_ = 0;               // next byte to code
    std::size_t fill_ = 0;              // end of the input
    std::vector<std::uint32_t> head_;   // last position + offset of each 4-byte hash
    // Below 256 a literal, else length << 18 | distance code << 13 | the distance's extra bits.
    std::vector<std::uint32_t> tokens_;
    std::size_t ntokens_ = 0;
    std::uint32_t lit_freq_[286] = {};
    std::uint32_t dist_freq_[30] = {};
    std::uint64_t bits_ = 0;  // written bits not yet whole bytes in `out_`
    unsigned bit_count_ = 0;
};

}  // namespace razad_basis::deflate

#include "rectangle/subsetsum/word_shift.hpp"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

namespace subsetsum {
namespace {

constexpr int kWordBits = 64;

// Four words at a time; the vector unit does them at once where it can. The helpers that pass
// blocks by value are inlined into this file's one entry, so the calling convention of vector
// arguments, which differs with and without AVX, never applies.
#pragma GCC diagnostic ignored "-Wpsabi"
using Block = std::uint64_t __attribute__((vector_size(32)));
constexpr std::size_t kBlockWords = 4;

[[gnu::always_inline]] inline Block load(const std::uint64_t* words)
{
    Block block;
    std::memcpy(&block, words, sizeof block);
    return block;
}

[[gnu::always_inline]] inline void store(std::uint64_t* words, Block block)
{
    std::memcpy(words, &block, sizeof block);
}

// A shift split into whole words and the bits left; the lower word of a pair comes in as
// (low >> 1) >> low_bits, which is low >> (64 - bits) without the undefined shift by 64 when
// bits is 0.
struct Shift {
    std::size_t words;
    unsigned bits;
    unsigned low_bits;
};

inline Shift split(std::int64_t shift)
{
    const auto bits = static_cast<unsigned>(shift % kWordBits);
    return {static_cast<std::size_t>(shift / kWordBits), bits, kWordBits - 1 - bits};
}

// The words [end - 4, end) of the sums moved up by `shift`; needs end >= shift.words + 5.
[[gnu::always_inline]] inline Block moved_block(const std::uint64_t* words, std::size_t end, const Shift& shift)
{
    const std::uint64_t* high = words + (end - shift.words - kBlockWords);
    return (load(high) << shift.bits) | ((load(high - 1) >> 1) >> shift.low_bits);
}

// Word `word` of the sums moved up by `shift`.
inline std::uint64_t moved_word(const std::uint64_t* words, std::size_t word, const Shift& shift)
{
    if (word < shift.words)
        return 0;
    const std::size_t from = word - shift.words;
    const std::uint64_t low = from > 0 ? words[from - 1] : 0;
    return (words[from] << shift.bits) | ((low >> 1) >> shift.low_bits);
}

// One pass over the words from `top` down: `moved` gives the block and the word of the sums
// moved by every shift of the pass. Blocks from the top down, each reading all its words before
// it writes one: a word is read, for every shift, before the block that writes it.
template <typename Moved>
[[gnu::always_inline]] inline void or_moved(std::uint64_t* words, std::size_t top, std::size_t largest_word_shift,
                                            const Moved& moved)
{
    std::size_t end = top + 1;
    for (; end >= largest_word_shift + kBlockWords + 1; end -= kBlockWords)
        store(words + (end - kBlockWords), load(words + (end - kBlockWords)) | moved.block(words, end));
    while (end-- > 0)
        words[end] |= moved.word(words, end);
}

// The shifts held by value, so that the common passes of one or two shifts keep them in
// registers while the words change.
struct OneShift {
    Shift a;
    [[gnu::always_inline]] Block block(const std::uint64_t* words, std::size_t end) const
    {
        return moved_block(words, end, a);
    }
    std::uint64_t word(const std::uint64_t* words, std::size_t word) const { return moved_word(words, word, a); }
};

struct TwoShifts {
    Shift a;
    Shift b;
    [[gnu::always_inline]] Block block(const std::uint64_t* words, std::size_t end) const
    {
        return moved_block(words, end, a) | moved_block(words, end, b);
    }
    std::uint64_t word(const std::uint64_t* words, std::size_t word) const
    {
        return moved_word(words, word, a) | moved_word(words, word, b);
    }
};

struct ManyShifts {
    const std::vector<Shift>& shifts;
    [[gnu::always_inline]] Block block(const std::uint64_t* words, std::size_t end) const
    {
        Block moved = moved_block(words, end, shifts.front());
        for (std::size_t index = 1; index < shifts.size(); ++index)
            moved |= moved_block(words, end, shifts[index]);
        return moved;
    }
    std::uint64_t word(const std::uint64_t* words, std::size_t word) const
    {
        std::uint64_t moved = 0;
        for (const Shift& shift : shifts)
            moved |= moved_word(words, word, shift);
        return moved;
    }
};

}  // namespace

// Built for wide vector units too: the subset sums and the exact-fill bound of the tree search
// spend their time here. The choice is made by a resolver that runs while the program loads,
// before the thread sanitizer's runtime is ready, so a build under that sanitizer takes the
// plain version.
#if defined(__SANITIZE_THREAD__)
#define BRENNHOLT_WIDE_VECTOR_CLONES
#else
#define BRENNHOLT_WIDE_VECTOR_CLONES __attribute__((target_clones("avx2", "default")))
#endif
BRENNHOLT_WIDE_VECTOR_CLONES void or_shifted_words(std::uint64_t* words, std::size_t top,
                                                                         std::span<const std::int64_t> shifts)
{
    switch (shifts.size()) {
    case 0:
        return;
    case 1: {
        const OneShift moved{split(shifts[0])};
        or_moved(words, top, moved.a.words, moved);
        return;
    }
    case 2: {
        const TwoShifts moved{split(shifts[0]), split(shifts[1])};
        or_moved(words, top, std::max(moved.a.words, moved.b.words), moved);
        return;
    }
    default: {
        std::vector<Shift> split_shifts;
        std::size_t largest_word_shift = 0;
        for (const std::int64_t shift : shifts) {
            split_shifts.push_back(split(shift));
            largest_word_shift = std::max(largest_word_shift, split_shifts.back().words);
        }
        or_moved(words, top, largest_word_shift, ManyShifts{split_shifts});
        return;
    }
    }
}

std::int64_t largest_set_bit(const std::uint64_t* words, std::int64_t limit)
{
    auto word = static_cast<std::size_t>(limit / kWordBits);
    const auto top_bit = static_cast<unsigned>(limit % kWordBits);
    std::uint64_t bits = words[word];
    if (top_bit + 1 < kWordBits)
        bits &= (std::uint64_t{1} << (top_bit + 1)) - 1;
    for (;;) {
        if (bits != 0)
            return static_cast<std::int64_t>(word) * kWordBits + (kWordBits - 1 - std::countl_zero(bits));
        if (word == 0)
            return -1;
        bits = words[--word];
    }
}

}  // namespace subsetsum

// libFuzzer target for the number read.  Every input is read to its end twice,
// once as one whole window and once in small chunks through the refill
// callback, and each read is checked against the tests' model of the read
// (tests/support/number_model), written another way: the input cut at the
// first 0x1A, numbers taken as digit strings, values from 64-bit
// arithmetic.  Checked on every read: the outcome, the value stored or left
// alone, exactly how far the read went, and that it pulled no more input
// than it needed.  AddressSanitizer catches any look past a window or into
// one already handed back.
//
// The first byte of a fuzz input chooses the chunk sizes; the rest is the
// input to read.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "console/decimal_reader.h"
#include "support/number_model.h"

namespace {

[[noreturn]] void fail(const char* what, std::size_t read_index)
{
    // Whether the message gets out or not, the abort is the finding.
    (void)std::fprintf(stderr, "decimal_reader_fuzz: read %zu: %s\n", read_index, what);
    std::abort();
}

void check(bool holds, const char* what, std::size_t read_index)
{
    if (!holds) {
        fail(what, read_index);
    }
}

// ---- The model -----------------------------------------------------------

// The input as the reader should see it.  Every byte before the first 0x1A
// is text, so a text position is also a raw offset into the input.
struct model_input {
    std::string text;
    bool cut_by_mark = false;  // ended by 0x1A rather than by the input's end
};

model_input make_text(const unsigned char* data, std::size_t size)
{
    const std::string_view raw(reinterpret_cast<const char*>(data), size);
    model_input m;
    m.text = model_text(raw);
    m.cut_by_mark = m.text.size() < size;
    return m;
}

// ---- The chunked source ----------------------------------------------------

// Hands the input out in chunks of 1 to 4 bytes, each in a heap block of
// exactly its size that is freed when the next one is asked for.
struct chunked_source {
    text_stream stream;  // first member: the callback finds the rest from it
    const unsigned char* data;
    std::size_t size;
    unsigned char pattern;
    std::size_t given = 0;   // raw bytes handed out so far
    std::size_t chunks = 0;  // chunks handed out so far
    int ends_reported = 0;
    bool refill_with_bytes_left = false;
    unsigned char* block = nullptr;
    std::size_t block_start = 0;  // raw offset of block[0]
};

std::size_t chunk_size(unsigned char pattern, std::size_t chunk_index)
{
    return 1 + ((pattern >> (2 * (chunk_index % 4))) & 3U);
}

bool chunked_refill(text_stream& stream)
{
    // A standard-layout record and its first member share an address.
    auto& source = reinterpret_cast<chunked_source&>(stream);
    if (stream.next != stream.end) {
        source.refill_with_bytes_left = true;
    }
    std::free(source.block);
    source.block = nullptr;
    if (source.given == source.size) {
        ++source.ends_reported;
        return false;
    }
    const std::size_t n = std::min(chunk_size(source.pattern, source.chunks), source.size - source.given);
    source.block = static_cast<unsigned char*>(std::malloc(n));
    if (source.block == nullptr) {
        std::abort();
    }
    std::memcpy(source.block, source.data + source.given, n);
    source.block_start = source.given;
    source.given += n;
    ++source.chunks;
    stream.next = source.block;
    stream.end = source.block + n;
    return true;
}

// How many chunks a reader needs to have seen raw offset `offset`.
std::size_t chunks_to_reach(unsigned char pattern, std::size_t offset)
{
    std::size_t covered = 0;
    std::size_t count = 0;
    while (covered <= offset) {
        covered += chunk_size(pattern, count++);
    }
    return count;
}

// ---- The run ---------------------------------------------------------------

// Where the stream stands, as a raw offset into the input.
using position_of = std::size_t (*)(const void* context, const text_stream& stream);

struct reader_under_test {
    text_stream* stream;
    position_of position;
    const void* context;
    chunked_source* chunked;  // nullptr for the whole window
};

void check_refills(const model_input& m, const reader_under_test& r, std::size_t examined, std::size_t read_index)
{
    if (r.chunked == nullptr) {
        return;
    }
    const chunked_source& s = *r.chunked;
    check(!s.refill_with_bytes_left, "asked for more input with bytes still in the window", read_index);
    check(s.ends_reported <= 1, "asked for more input after the end", read_index);
    if (examined < m.text.size()) {
        check(s.chunks == chunks_to_reach(s.pattern, examined) && s.ends_reported == 0,
              "pulled more input than the read needed", read_index);
    } else if (m.cut_by_mark) {
        check(s.chunks == chunks_to_reach(s.pattern, m.text.size()) && s.ends_reported == 0,
              "pulled input from beyond the 0x1A", read_index);
    } else {
        check(s.given == s.size && s.ends_reported == 1, "did not see the end of the input", read_index);
    }
}

void read_all(const model_input& m, const reader_under_test& r)
{
    std::size_t at = 0;  // the model's text position
    bool ended = false;
    int reads_after_end = 0;
    for (std::size_t read_index = 0; reads_after_end < 2; ++read_index) {
        const model_read want = model_one_read(m.text, at);
        // A value nothing stores, so that a store where none belongs shows.
        const auto untouched = static_cast<std::int16_t>(0x5A5A ^ read_index);
        std::int16_t value = untouched;
        const read_outcome got = read_decimal(*r.stream, value);

        const auto expected_outcome = want.outcome == model_outcome::stored     ? read_outcome::stored
                                      : want.outcome == model_outcome::no_digit ? read_outcome::no_digit
                                                                                : read_outcome::end_of_input;
        check(got == expected_outcome, "wrong outcome", read_index);
        check(value == (got == read_outcome::stored ? want.value : untouched), "wrong value", read_index);
        const std::size_t raw = r.position(r.context, *r.stream);
        check(raw <= m.text.size(), "went past the 0x1A", read_index);
        check(raw == want.after, "stopped in the wrong place", read_index);
        check(!ended || got == read_outcome::end_of_input, "read again after the end", read_index);
        check_refills(m, r, want.examined, read_index);
        at = want.after;

        if (got == read_outcome::end_of_input) {
            ended = true;
            ++reads_after_end;
        } else if (got == read_outcome::no_digit) {
            // The stopper stays: the next read must stop on it too (or, after
            // a consumed sign, start from it).  Then step over it to go on.
            const int stopper = text_peek(*r.stream);
            check(stopper == static_cast<unsigned char>(m.text[at]), "the stopper is not the next byte", read_index);
            const model_read again = model_one_read(m.text, at);
            if (again.outcome == model_outcome::no_digit && again.after == at) {
                value = untouched;
                check(read_decimal(*r.stream, value) == read_outcome::no_digit && value == untouched,
                      "a stopper did not stop the next read", read_index);
                check(text_peek(*r.stream) == stopper, "a stopper moved", read_index);
                text_skip(*r.stream);
                ++at;
            }
        }
    }
}

std::size_t window_position(const void* context, const text_stream& stream)
{
    return static_cast<std::size_t>(stream.next - static_cast<const unsigned char*>(context));
}

std::size_t chunked_position(const void* context, const text_stream& stream)
{
    const auto* source = static_cast<const chunked_source*>(context);
    if (source->block == nullptr) {
        return source->given;  // nothing in hand: all given is consumed
    }
    return source->block_start + static_cast<std::size_t>(stream.next - source->block);
}

}  // namespace

// NOLINTNEXTLINE(readability-identifier-naming): libFuzzer calls it by this name.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const unsigned char pattern = size > 0 ? data[0] : 0;
    const unsigned char* input = size > 0 ? data + 1 : data;
    const std::size_t input_size = size > 0 ? size - 1 : 0;
    const model_input m = make_text(input, input_size);

    {
        // Its own block of exactly the input's size, so a look past the end
        // is a heap overflow.
        std::vector<unsigned char> copy(input, input + input_size);
        text_stream stream{copy.data(), copy.data() + copy.size(), false, nullptr};
        read_all(m, reader_under_test{&stream, window_position, copy.data(), nullptr});
    }
    {
        chunked_source source{{nullptr, nullptr, false, chunked_refill}, input, input_size, pattern};
        read_all(m, reader_under_test{&source.stream, chunked_position, &source, &source});
        std::free(source.block);
    }
    return 0;
}

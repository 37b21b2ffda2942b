// libFuzzer target for the number read.  Every input is read to its end twice,
// once as one whole window and once in small chunks through the refill
// callback, and each read is checked against a model written another way:
// the input is first turned into its text (cut at the first 0x1A), numbers are taken as digit strings, and their values come
// from 64-bit arithmetic.  Checked on every read: the outcome, the value
// stored or left alone, exactly how far the read went, and that it pulled no
// more input than it needed.  AddressSanitizer catches any look past a
// window or into one already handed back.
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
#include <vector>

#include "console/decimal_reader.h"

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

// The input as the reader should see it: text[i] is the byte at raw[i].
struct model_text {
    std::string text;
    std::vector<std::size_t> raw;  // raw offset of each text byte
    std::size_t cut = 0;           // raw offset where the text ends
    bool cut_by_mark = false;      // ended by 0x1A rather than by the input's end
};

model_text make_text(const unsigned char* data, std::size_t size)
{
    model_text m;
    const void* mark = std::memchr(data, 0x1A, size);
    m.cut = mark == nullptr ? size : static_cast<std::size_t>(static_cast<const unsigned char*>(mark) - data);
    m.cut_by_mark = mark != nullptr;
    for (std::size_t i = 0; i < m.cut; ++i) {
        m.text.push_back(static_cast<char>(data[i]));
        m.raw.push_back(i);
    }
    return m;
}

enum class model_outcome { stored, no_digit, end_of_input };

struct model_read {
    model_outcome outcome;
    std::int16_t value;    // when stored
    std::size_t after;     // text position once the read is over
    std::size_t examined;  // text position of the last byte looked at; text.size() for the end
};

constexpr const char* spaces = "\t\n\v\f\r ";
constexpr const char* digits = "0123456789";

model_read model_one_read(const std::string& text, std::size_t at)
{
    std::size_t p = text.find_first_not_of(spaces, at);
    if (p == std::string::npos) {
        return {model_outcome::end_of_input, 0, text.size(), text.size()};
    }
    const bool minus = text[p] == '-';
    if (text[p] == '-' || text[p] == '+') {
        ++p;
    }
    if (p == text.size()) {
        return {model_outcome::end_of_input, 0, p, p};
    }
    std::size_t run_end = text.find_first_not_of(digits, p);
    if (run_end == std::string::npos) {
        run_end = text.size();
    }
    if (run_end == p) {
        return {model_outcome::no_digit, 0, p, p};
    }
    // Overflow, found by comparing digit strings: past the leading zeros, a
    // magnitude of 4294967295 or less has at most ten digits and, with ten,
    // is not greater than "4294967295" as a string.
    const std::string run = text.substr(p, run_end - p);
    const std::size_t zeros = std::min(run.find_first_not_of('0'), run.size());
    const std::string significant = run.substr(zeros);
    std::size_t overflow_at = std::string::npos;  // index in run of the overflowing digit
    if (significant.size() > 10) {
        overflow_at = zeros + (significant.compare(0, 10, "4294967295") > 0 ? 9 : 10);
    } else if (significant.size() == 10 && significant > "4294967295") {
        overflow_at = zeros + 9;
    }
    if (overflow_at != std::string::npos) {
        const std::size_t digit = p + overflow_at;
        return {model_outcome::stored, static_cast<std::int16_t>(minus ? 0 : -1), digit + 1, digit};
    }
    std::uint64_t magnitude = 0;
    for (const char c : significant) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // Two's complement modulo 2^16, spelled out.
    std::int64_t v = minus ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    v = ((v % 65536) + 65536) % 65536;
    if (v >= 32768) {
        v -= 65536;
    }
    return {model_outcome::stored, static_cast<std::int16_t>(v), run_end, run_end};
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

std::size_t text_position(const model_text& m, std::size_t raw_offset)
{
    // Text bytes before raw_offset: carriage returns do not count.
    return static_cast<std::size_t>(std::lower_bound(m.raw.begin(), m.raw.end(), raw_offset) - m.raw.begin());
}

void check_refills(const model_text& m, const reader_under_test& r, std::size_t examined, std::size_t read_index)
{
    if (r.chunked == nullptr) {
        return;
    }
    const chunked_source& s = *r.chunked;
    check(!s.refill_with_bytes_left, "asked for more input with bytes still in the window", read_index);
    check(s.ends_reported <= 1, "asked for more input after the end", read_index);
    if (examined < m.text.size()) {
        check(s.chunks == chunks_to_reach(s.pattern, m.raw[examined]) && s.ends_reported == 0,
              "pulled more input than the read needed", read_index);
    } else if (m.cut_by_mark) {
        check(s.chunks == chunks_to_reach(s.pattern, m.cut) && s.ends_reported == 0,
              "pulled input from beyond the 0x1A", read_index);
    } else {
        check(s.given == s.size && s.ends_reported == 1, "did not see the end of the input", read_index);
    }
}

void read_all(const model_text& m, const reader_under_test& r)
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
        check(raw <= m.cut, "went past the 0x1A", read_index);
        check(text_position(m, raw) == want.after, "stopped in the wrong place", read_index);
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
    const model_text m = make_text(input, input_size);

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

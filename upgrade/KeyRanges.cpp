// The ranges of a whole-number key that a chunked copy walks, each sized to about one chunk.
#include "KeyRanges.h"

#include <algorithm>
#include <charconv>

namespace dbupdate::upgrade {

namespace {

constexpr std::int64_t largestKey = 999'999'999'999'999'999;

// `keys` scaled by chunkRows / rows, at least 1 and at most `most`; in long double, since
// the product may pass 64 bits.
std::int64_t scaledWidth(std::int64_t keys, std::int64_t chunkRows, std::int64_t rows,
                         std::int64_t most) {
    const long double width = static_cast<long double>(keys) * static_cast<long double>(chunkRows) /
                              static_cast<long double>(std::max<std::int64_t>(rows, 1));
    return std::clamp<std::int64_t>(
        static_cast<std::int64_t>(std::min(width, static_cast<long double>(most))), 1, most);
}

} // namespace

KeyRangeWalk::KeyRangeWalk(std::int64_t lowest, std::int64_t highest, std::int64_t rowsLeft,
                           std::int64_t chunkRows)
    : next_(lowest), highest_(highest), chunkRows_(std::max<std::int64_t>(chunkRows, 1)),
      width_(highest < lowest
                 ? 1
                 : scaledWidth(highest - lowest + 1, chunkRows_, rowsLeft, highest - lowest + 1)) {}

KeyRange KeyRangeWalk::range() const {
    return {next_, next_ + std::min(width_, highest_ - next_ + 1) - 1};
}

bool KeyRangeWalk::take(std::int64_t rowsToCopy) {
    const KeyRange current = range();
    const std::int64_t keys = current.highest - current.lowest + 1;
    if (rowsToCopy > chunkRows_ && keys > 1) {
        // At least halved: when one key holds most of the rows, the proportion alone would
        // narrow slowly, each time counting that key's rows again.
        width_ = scaledWidth(keys, chunkRows_, rowsToCopy, keys / 2);
        return false;
    }
    next_ = current.highest + 1;
    width_ = scaledWidth(keys, chunkRows_, rowsToCopy, 2 * keys);
    return true;
}

std::optional<std::int64_t> wholeKey(std::string_view text) {
    std::int64_t key = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, key);
    if (text.empty() || error != std::errc() || stop != end || key > largestKey ||
        key < -largestKey)
        return std::nullopt;
    return key;
}

} // namespace dbupdate::upgrade

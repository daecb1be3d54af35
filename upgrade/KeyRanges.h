// The ranges of a whole-number key that a chunked copy walks, each sized to about one chunk.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace dbupdate::upgrade {

struct KeyRange {
    std::int64_t lowest;
    std::int64_t highest;
};

// Walks the keys from the lowest to the highest in adjoining ranges. Each range is counted
// before it is copied: one that holds more than a chunk of rows to copy narrows (to half or
// less) and is counted again, unless it is one key, whose rows then take several chunks; the
// next range is sized from what the last one held, at most twice as wide.
class KeyRangeWalk {
public:
    KeyRangeWalk(std::int64_t lowest, std::int64_t highest, std::int64_t rowsLeft,
                 std::int64_t chunkRows);

    bool finished() const { return next_ > highest_; }
    // The range to count next.
    KeyRange range() const;
    // Takes the count of rows to copy in range(): true when the range is to be copied now, and
    // the walk moves past it; false when it narrowed instead.
    bool take(std::int64_t rowsToCopy);

private:
    std::int64_t next_;
    std::int64_t highest_;
    std::int64_t chunkRows_;
    std::int64_t width_;
};

// The key a MIN or MAX reads as text, when it is a whole number of at most 18 digits (so that
// no bound or width of the walk overflows); nullopt otherwise, also for NULL (empty text).
std::optional<std::int64_t> wholeKey(std::string_view text);

} // namespace dbupdate::upgrade

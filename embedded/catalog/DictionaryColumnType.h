// Reads a column's type from the dictionary columns of a catalogue row, as tables and views
// store them.
#pragma once

#include "embedded/storage/SqliteStatement.h"
#include "embedded/types/ColumnType.h"

#include <optional>

namespace dbupdate::embedded {

// The type held by the six columns from `first` on: DATA_TYPE, DATA_LENGTH, DATA_PRECISION,
// DATA_SCALE, CHAR_LENGTH, CHAR_USED.
inline ColumnType dictionaryColumnType(const SqliteStatement& row, int first) {
    const auto whole = [&](int at) -> std::optional<int> {
        if (const auto value = row.columnOptionalInt(at))
            return static_cast<int>(*value);
        return std::nullopt;
    };
    return ColumnType::fromDictionary(row.columnText(first),
                                      static_cast<int>(row.columnInt(first + 1)), whole(first + 2),
                                      whole(first + 3), static_cast<int>(row.columnInt(first + 4)),
                                      row.columnOptionalText(first + 5));
}

} // namespace dbupdate::embedded

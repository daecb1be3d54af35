// A ResultCursor over rows already read, so no SQLite read stays open between fetches.
#pragma once

#include "ResultCursor.h"

#include <cstddef>

namespace dbupdate::embedded {

class MaterializedCursor : public ResultCursor {
public:
    MaterializedCursor(std::vector<std::string> columns,
                       std::vector<std::vector<std::optional<std::string>>> rows)
        : columns_(std::move(columns)), rows_(std::move(rows)) {}

    const std::vector<std::string>& columnNames() const override { return columns_; }

    bool fetch(std::vector<std::optional<std::string>>& row) override {
        if (next_ >= rows_.size())
            return false;
        row = std::move(rows_[next_++]);
        return true;
    }

private:
    std::vector<std::string> columns_;
    std::vector<std::vector<std::optional<std::string>>> rows_;
    std::size_t next_ = 0;
};

} // namespace dbupdate::embedded

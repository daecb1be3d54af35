// A cursor over rows given in advance, for connections that script a server's answers.
#pragma once

#include "upgrade/Cursor.h"

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace dbupdate::testing {

class RowsCursor : public upgrade::Cursor {
public:
    explicit RowsCursor(std::vector<upgrade::Row> rows, std::vector<std::string> names = {})
        : names_(std::move(names)), rows_(std::move(rows)) {}
    const std::vector<std::string>& columnNames() const override { return names_; }
    bool fetch(upgrade::Row& row) override {
        if (next_ == rows_.size())
            return false;
        row = rows_[next_++];
        return true;
    }

private:
    std::vector<std::string> names_;
    std::vector<upgrade::Row> rows_;
    std::size_t next_ = 0;
};

} // namespace dbupdate::testing

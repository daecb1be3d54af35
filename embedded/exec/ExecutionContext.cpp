// What every executor works with: the binder's context and the connection it writes through.
#include "ExecutionContext.h"

#include "embedded/error/EngineError.h"

namespace dbupdate::embedded {

void bindAll(SqliteStatement& statement, const std::vector<Binding>& bindings) {
    for (std::size_t i = 0; i < bindings.size(); ++i) {
        const int index = static_cast<int>(i + 1);
        const Binding& binding = bindings[i];
        if (const auto* integer = std::get_if<std::int64_t>(&binding))
            statement.bind(index, *integer);
        else if (const auto* text = std::get_if<std::string>(&binding))
            statement.bind(index, std::string_view{*text});
        else if (const auto* real = std::get_if<double>(&binding))
            statement.bindReal(index, *real);
        else
            statement.bindNull(index);
    }
}

void loadNamedSequences(ExecutionContext& context) {
    for (const auto& key : context.namedSequences) {
        if (context.state.activeSequences.count(key))
            continue;
        auto found = context.catalog.findSequence(key.first, key.second);
        if (!found)
            throw EngineError(ErrorKind::SequenceNotFound);
        context.state.activeSequences.emplace(key, *found);
    }
}

} // namespace dbupdate::embedded

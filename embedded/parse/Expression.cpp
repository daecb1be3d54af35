// Parses expressions and conditions with Oracle's operator precedence.
#include "Parsers.h"
#include "embedded/error/EngineError.h"
#include "embedded/types/ValueText.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace dbupdate::embedded {

namespace {

ExprPtr make(Expr::Kind kind, std::size_t begin) {
    auto expr = std::make_unique<Expr>();
    expr->kind = kind;
    expr->begin = begin;
    return expr;
}

// The span ends with the right operand's, which is complete before this is called.
ExprPtr binary(std::string op, ExprPtr left, ExprPtr right) {
    auto expr = make(Expr::Kind::Binary, left->begin);
    const std::size_t end = right->end;
    expr->op = std::move(op);
    expr->args.push_back(std::move(left));
    expr->args.push_back(std::move(right));
    expr->end = end;
    return expr;
}

bool isComparison(const Expr& expr) {
    static constexpr std::string_view comparisons[] = {"=", "<>", "<", ">", "<=", ">=", "LIKE"};
    switch (expr.kind) {
    case Expr::Kind::IsNull:
    case Expr::Kind::Exists:
        return true;
    case Expr::Kind::Binary:
        return std::find(std::begin(comparisons), std::end(comparisons), expr.op) !=
               std::end(comparisons);
    case Expr::Kind::Function:
        return expr.functionName == "BETWEEN" || expr.functionName == "IN";
    default:
        return false;
    }
}

// Where Oracle's grammar wants a condition, a bare value (WHERE 1 + 0, CHECK (id)) is refused
// where its relational operator should follow.
void requireCondition(const Expr& expr) {
    if (expr.kind == Expr::Kind::Binary && (expr.op == "AND" || expr.op == "OR")) {
        requireCondition(*expr.args[0]);
        requireCondition(*expr.args[1]);
    } else if (expr.kind == Expr::Kind::Unary && expr.op == "NOT") {
        requireCondition(*expr.args[0]);
    } else if (!isComparison(expr)) {
        throw EngineError(ErrorKind::InvalidRelationalOperator, {}, expr.end);
    }
}

class ExpressionParser {
public:
    explicit ExpressionParser(TokenStream& tokens) : tokens_(tokens) {}

    ExprPtr orCondition() {
        Nesting nesting(*this);
        ChainDepth chain(*this);
        auto left = andCondition();
        while (tokens_.acceptKeyword("OR")) {
            chain.link();
            left = binary("OR", std::move(left), andCondition());
        }
        return left;
    }

private:
    class Nesting {
    public:
        explicit Nesting(ExpressionParser& parser) : tokens_(parser.tokens_) { tokens_.enter(); }
        ~Nesting() { tokens_.leave(); }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;

    private:
        TokenStream& tokens_;
    };

    // Each operator of a chain (a AND b AND c …) deepens the tree by one level.
    class ChainDepth {
    public:
        explicit ChainDepth(ExpressionParser& parser) : tokens_(parser.tokens_) {}
        ~ChainDepth() {
            for (int i = 0; i < links_; ++i)
                tokens_.leave();
        }
        ChainDepth(const ChainDepth&) = delete;
        ChainDepth& operator=(const ChainDepth&) = delete;
        void link() {
            tokens_.enter();
            ++links_;
        }

    private:
        TokenStream& tokens_;
        int links_ = 0;
    };

    ExprPtr andCondition() {
        ChainDepth chain(*this);
        auto left = notCondition();
        while (tokens_.acceptKeyword("AND")) {
            chain.link();
            left = binary("AND", std::move(left), notCondition());
        }
        return left;
    }

    ExprPtr notCondition() {
        Nesting nesting(*this);
        if (tokens_.isKeyword("NOT")) {
            auto expr = make(Expr::Kind::Unary, tokens_.position());
            tokens_.next();
            expr->op = "NOT";
            expr->args.push_back(notCondition());
            expr->end = tokens_.lastEnd();
            return expr;
        }
        return comparison();
    }

    ExprPtr comparison() {
        auto left = additive();
        static constexpr std::string_view operators[] = {"=", "<>", "!=", "<", ">", "<=", ">="};
        for (auto op : operators) {
            if (tokens_.acceptSymbol(op)) {
                const std::string normalized = op == "!=" ? "<>" : std::string{op};
                return binary(normalized, std::move(left), additive());
            }
        }
        if (tokens_.isKeyword("IS")) {
            tokens_.next();
            auto expr = make(Expr::Kind::IsNull, left->begin);
            expr->negated = tokens_.acceptKeyword("NOT");
            tokens_.expectKeyword("NULL");
            expr->args.push_back(std::move(left));
            expr->end = tokens_.lastEnd();
            return expr;
        }
        const bool negated = tokens_.isKeyword("NOT") &&
                             (tokens_.isKeyword("LIKE", 1) || tokens_.isKeyword("IN", 1) ||
                              tokens_.isKeyword("BETWEEN", 1));
        if (negated)
            tokens_.next();
        if (tokens_.acceptKeyword("LIKE")) {
            auto like = binary("LIKE", std::move(left), additive());
            if (tokens_.acceptKeyword("ESCAPE")) {
                like->args.push_back(additive());
                like->end = like->args.back()->end;
            }
            return negate(std::move(like), negated);
        }
        if (tokens_.acceptKeyword("BETWEEN")) {
            auto low = additive();
            tokens_.expectKeyword("AND");
            auto high = additive();
            auto expr = make(Expr::Kind::Function, left->begin);
            expr->functionName = "BETWEEN";
            expr->args.push_back(std::move(left));
            expr->args.push_back(std::move(low));
            expr->args.push_back(std::move(high));
            expr->end = tokens_.lastEnd();
            return negate(std::move(expr), negated);
        }
        if (tokens_.acceptKeyword("IN")) {
            auto expr = make(Expr::Kind::Function, left->begin);
            expr->functionName = "IN";
            expr->args.push_back(std::move(left));
            tokens_.expectSymbol("(");
            if (tokens_.isKeyword("SELECT")) {
                expr->subquery = parseSelect(tokens_);
                tokens_.expectSymbol(")");
                expr->end = tokens_.lastEnd();
                return negate(std::move(expr), negated);
            }
            do {
                expr->args.push_back(additive());
            } while (tokens_.acceptSymbol(","));
            tokens_.expectSymbol(")");
            expr->end = tokens_.lastEnd();
            return negate(std::move(expr), negated);
        }
        return left;
    }

    ExprPtr negate(ExprPtr expr, bool negated) {
        if (!negated)
            return expr;
        auto result = make(Expr::Kind::Unary, expr->begin);
        result->op = "NOT";
        result->end = expr->end;
        result->args.push_back(std::move(expr));
        return result;
    }

    ExprPtr additive() {
        ChainDepth chain(*this);
        auto left = multiplicative();
        while (true) {
            std::string op;
            for (auto candidate : {"+", "-", "||"})
                if (tokens_.isSymbol(candidate))
                    op = candidate;
            if (op.empty())
                return left;
            chain.link();
            tokens_.next();
            left = binary(op, std::move(left), multiplicative());
        }
    }

    ExprPtr multiplicative() {
        ChainDepth chain(*this);
        auto left = unary();
        while (tokens_.isSymbol("*") || tokens_.isSymbol("/")) {
            chain.link();
            const std::string op = tokens_.next().text;
            left = binary(op, std::move(left), unary());
        }
        return left;
    }

    ExprPtr unary() {
        Nesting nesting(*this);
        if (tokens_.isSymbol("-") || tokens_.isSymbol("+")) {
            const Token& sign = tokens_.next();
            auto operand = unary();
            if (operand->kind == Expr::Kind::Number && sign.text == "-" &&
                operand->literal.front() != '-') {
                operand->literal = "-" + operand->literal;
                operand->begin = sign.position;
                return operand;
            }
            auto expr = make(Expr::Kind::Unary, sign.position);
            expr->op = sign.text;
            expr->args.push_back(std::move(operand));
            expr->end = tokens_.lastEnd();
            return expr;
        }
        return primary();
    }

    ExprPtr primary() {
        const Token& token = tokens_.peek();
        const std::size_t begin = token.position;
        ExprPtr expr;
        switch (token.type) {
        case TokenType::Number:
            expr = make(Expr::Kind::Number, begin);
            expr->literal = tokens_.next().text;
            break;
        case TokenType::String:
        case TokenType::NationalString:
            expr = make(token.text.empty() ? Expr::Kind::Null : Expr::Kind::String, begin);
            expr->national = token.type == TokenType::NationalString;
            expr->literal = tokens_.next().text;
            break;
        case TokenType::Symbol:
            // The engine takes no bind values, so a :name in plain SQL is never bound.
            if (tokens_.isSymbol(":") && tokens_.peek(1).type == TokenType::Word)
                tokens_.fail(ErrorKind::VariablesNotBound);
            if (!tokens_.isSymbol("("))
                tokens_.fail(ErrorKind::MissingExpression);
            tokens_.next();
            if (tokens_.isKeyword("SELECT")) {
                expr = make(Expr::Kind::Subquery, begin);
                expr->subquery = parseSelect(tokens_);
            } else {
                expr = orCondition();
                expr->begin = begin;
            }
            tokens_.expectSymbol(")");
            break;
        case TokenType::Word:
        case TokenType::QuotedName:
            expr = word();
            break;
        case TokenType::End:
            tokens_.fail(ErrorKind::MissingExpression);
        }
        expr->end = tokens_.lastEnd();
        return expr;
    }

    ExprPtr word() {
        const Token& token = tokens_.peek();
        const std::size_t begin = token.position;
        const bool quoted = token.type == TokenType::QuotedName;
        if (!quoted) {
            if (token.text == "NULL") {
                tokens_.next();
                return make(Expr::Kind::Null, begin);
            }
            if (token.text == "DATE" && tokens_.peek(1).type == TokenType::String) {
                tokens_.next();
                const Token& literal = tokens_.next();
                // The ANSI literal holds a date only: 'YYYY-MM-DD'.
                if (literal.text.size() != 10 || !normalizeDate(literal.text))
                    throw EngineError(literal.text.size() == 10 ? dateError(literal.text)
                                                                : ErrorKind::LiteralFormat,
                                      {}, literal.position);
                auto expr = make(Expr::Kind::Date, begin);
                expr->literal = literal.text;
                return expr;
            }
            if (token.text == "USER" || token.text == "SYSDATE" || token.text == "ROWNUM") {
                auto expr = make(Expr::Kind::Pseudo, begin);
                expr->pseudocolumn = tokens_.next().text;
                return expr;
            }
            if (token.text == "CASE")
                return caseExpression();
            if (token.text == "CAST" && tokens_.isSymbol("(", 1)) {
                tokens_.next();
                tokens_.next();
                auto expr = make(Expr::Kind::Function, begin);
                expr->functionName = "CAST";
                expr->args.push_back(additive());
                tokens_.expectKeyword("AS");
                expr->castType = parseColumnType(tokens_);
                tokens_.expectSymbol(")");
                return expr;
            }
            if (token.text == "EXTRACT" && tokens_.isSymbol("(", 1)) {
                tokens_.next();
                tokens_.next();
                auto expr = make(Expr::Kind::Function, begin);
                expr->functionName = "EXTRACT";
                expr->literal = tokens_.name(NameRole::Column).name;
                tokens_.expectKeyword("FROM");
                expr->args.push_back(additive());
                tokens_.expectSymbol(")");
                return expr;
            }
            if (token.text == "EXISTS" && tokens_.isSymbol("(", 1)) {
                tokens_.next();
                tokens_.next();
                auto expr = make(Expr::Kind::Exists, begin);
                expr->subquery = parseSelect(tokens_);
                tokens_.expectSymbol(")");
                return expr;
            }
            if (token.text == "TRIM" && tokens_.isSymbol("(", 1))
                return trim();
            const bool outerJoinMark = tokens_.isSymbol("+", 2) && tokens_.isSymbol(")", 3);
            if (tokens_.isSymbol("(", 1) && !outerJoinMark && !TokenStream::isReserved(token.text))
                return function();
            if (TokenStream::isReserved(token.text))
                tokens_.fail(ErrorKind::MissingExpression);
        }
        std::vector<Identifier> names{tokens_.name(NameRole::Column)};
        while (tokens_.isSymbol(".")) {
            tokens_.next();
            if (tokens_.isKeyword("NEXTVAL") || tokens_.isKeyword("CURRVAL")) {
                auto expr = make(Expr::Kind::Sequence, begin);
                expr->sequenceValue = tokens_.next().text == "NEXTVAL"
                                          ? Expr::SequenceValue::Next
                                          : Expr::SequenceValue::Current;
                expr->names = std::move(names);
                return expr;
            }
            names.push_back(tokens_.name(NameRole::Column));
        }
        if (names.size() > 2)
            throw EngineError(ErrorKind::Unimplemented, {}, begin);
        auto expr = make(Expr::Kind::Column, begin);
        expr->names = std::move(names);
        if (tokens_.isSymbol("(") && tokens_.isSymbol("+", 1) && tokens_.isSymbol(")", 2)) {
            for (int i = 0; i < 3; ++i)
                tokens_.next();
            expr->outerJoin = true;
        }
        return expr;
    }

    // CASE [operand] WHEN … THEN … [ELSE …] END
    ExprPtr caseExpression() {
        auto expr = make(Expr::Kind::Case, tokens_.next().position);
        if (!tokens_.isKeyword("WHEN")) {
            expr->simple = true;
            expr->args.push_back(additive());
        }
        if (!tokens_.isKeyword("WHEN"))
            tokens_.fail(ErrorKind::MissingKeyword);
        while (tokens_.acceptKeyword("WHEN")) {
            if (expr->simple) {
                expr->args.push_back(additive());
            } else {
                expr->args.push_back(orCondition());
                requireCondition(*expr->args.back());
            }
            tokens_.expectKeyword("THEN");
            expr->args.push_back(additive());
        }
        if (tokens_.acceptKeyword("ELSE")) {
            expr->hasElse = true;
            expr->args.push_back(additive());
        }
        tokens_.expectKeyword("END");
        return expr;
    }

    // TRIM([LEADING | TRAILING | BOTH] [character] FROM source) or TRIM(source): a
    // function named "TRIM LEADING" etc. (a name no one can type), args source [, character].
    ExprPtr trim() {
        auto expr = make(Expr::Kind::Function, tokens_.next().position);
        tokens_.expectSymbol("(");
        std::string side = "BOTH";
        bool sideGiven = false;
        for (auto word : {"LEADING", "TRAILING", "BOTH"})
            if (!sideGiven && tokens_.acceptKeyword(word)) {
                side = word;
                sideGiven = true;
            }
        ExprPtr character;
        if (!tokens_.isKeyword("FROM"))
            character = orCondition();
        if (tokens_.acceptKeyword("FROM")) {
            expr->args.push_back(orCondition());
            if (character)
                expr->args.push_back(std::move(character));
        } else if (character && !sideGiven) {
            expr->args.push_back(std::move(character));
        } else {
            tokens_.fail(ErrorKind::MissingKeyword);
        }
        tokens_.expectSymbol(")");
        expr->functionName = "TRIM " + side;
        return expr;
    }

    ExprPtr function() {
        auto expr = make(Expr::Kind::Function, tokens_.position());
        expr->functionName = tokens_.next().text;
        tokens_.expectSymbol("(");
        if (tokens_.acceptSymbol("*")) {
            expr->star = true;
        } else if (!tokens_.isSymbol(")")) {
            expr->distinct = tokens_.acceptKeyword("DISTINCT");
            if (!expr->distinct)
                tokens_.acceptKeyword("ALL");
            do {
                expr->args.push_back(orCondition());
            } while (tokens_.acceptSymbol(","));
        }
        tokens_.expectSymbol(")");
        return expr;
    }

    TokenStream& tokens_;
};

} // namespace

ExprPtr parseExpression(TokenStream& tokens) {
    return ExpressionParser(tokens).orCondition();
}

ExprPtr parseCondition(TokenStream& tokens) {
    auto condition = parseExpression(tokens);
    requireCondition(*condition);
    return condition;
}

} // namespace dbupdate::embedded

/*
 * Parses a filter expression once into a tree and evaluates that tree against the row a flat table
 * currently stands on. The text is cut into tokens, a recursive descent parser builds nodes from
 * them, and each Matches call walks the nodes from the root. Comparisons keep pointers to the
 * table's fields, so the table must outlive the filter, and moving it to another row is all that
 * is needed before the next call.
 */
#include "storage/tables/flat_row_filter.h"

#include "platform/db/db_error.h"
#include "storage/tables/flat_table.h"
#include "storage/tables/flat_table_field.h"

#include <vector>

namespace zentra {

using db::EDatabaseError;

// And and Or use both children, Not uses left alone, and Compare has none and uses the fields
// below.
struct TFlatRowFilter::Node {
    enum Kind { And, Or, Not, Compare } kind = Compare;
    std::unique_ptr<Node> left, right;
    // Compare
    TZFlatField* field = nullptr;
    QString op;
    QString literal;
    // Set when the literal reads as a number, quoted or not: both 10 and '10' set it, and number
    // then holds 10.
    bool numeric = false;
    double number = 0;

    bool eval() const;
};

namespace {

struct Token {
    enum Kind { Name, Text, Number, Op, Open, Close, End } kind = End;
    QString text;
};

// The list ends in an End token whenever no error is raised, which lets the parser look at the
// next token without testing for the end of the list.
std::vector<Token> tokenize(const QString& s)
{
    std::vector<Token> tokens;
    qsizetype i = 0;
    auto fail = [&](const QString& why) -> void {
        throw EDatabaseError(QStringLiteral("Filter expression \"%1\": %2").arg(s, why));
    };
    while (i < s.size()) {
        const QChar c = s[i];
        if (c.isSpace()) {
            ++i;
        } else if (c == u'(' || c == u')') {
            tokens.push_back({c == u'(' ? Token::Open : Token::Close, c});
            ++i;
        } else if (c == u'\'') {
            QString text;
            ++i;
            for (;;) {
                if (i >= s.size())
                    fail(QStringLiteral("a text is not closed"));
                if (s[i] == u'\'') {
                    // A doubled quote stands for one quote within the text, so 'it''s' gives it's;
                    // a single one closes the text.
                    if (i + 1 < s.size() && s[i + 1] == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            tokens.push_back({Token::Text, text});
        } else if (c == u'=' || c == u'<' || c == u'>') {
            QString op(c);
            ++i;
            // Picks up the second character of <=, >= and <>.
            if (i < s.size() && (s[i] == u'=' || (c == u'<' && s[i] == u'>'))) {
                if (c == u'=')
                    fail(QStringLiteral("\"==\" is not an operator"));
                op += s[i++];
            }
            tokens.push_back({Token::Op, op});
        } else if (c.isDigit() || ((c == u'-' || c == u'.') && i + 1 < s.size() && s[i + 1].isDigit())) {
            const qsizetype start = i++;
            while (i < s.size() && (s[i].isDigit() || s[i] == u'.'))
                ++i;
            tokens.push_back({Token::Number, s.mid(start, i - start)});
        } else if (c.isLetter() || c == u'_' || c == u'[') {
            QString name;
            // Brackets allow names with spaces, such as [UNIT PRICE]; everything up to the next
            // closing bracket belongs to the name.
            if (c == u'[') {
                const qsizetype close = s.indexOf(u']', i);
                if (close < 0)
                    fail(QStringLiteral("a bracket is not closed"));
                name = s.mid(i + 1, close - i - 1);
                i = close + 1;
            } else {
                const qsizetype start = i;
                while (i < s.size() && (s[i].isLetterOrNumber() || s[i] == u'_'))
                    ++i;
                name = s.mid(start, i - start);
            }
            tokens.push_back({Token::Name, name});
        } else {
            fail(QStringLiteral("unexpected character '%1'").arg(c));
        }
    }
    tokens.push_back({Token::End, QString()});
    return tokens;
}

// Far beyond any filter written by hand; deeper or longer texts would cost the parser,
// the evaluation and the tree's destruction a stack frame per level.
constexpr int kMaxNesting = 100;
// Chains of AND or OR grow to the left without adding to the nesting count, so they need a bound
// of their own: 1000 conditions joined by AND make 999 And nodes, one below the other.
constexpr int kMaxConditions = 1000;

// Binding strength follows from the call order: orExpr calls andExpr, which calls unary. A = 1 OR
// B = 2 AND C = 3 is therefore read as A = 1 OR (B = 2 AND C = 3). Each method starts at m_pos and
// leaves it on the first token it did not use.
class Parser {
public:
    Parser(const QString& expression, TZFlatTable& table)
        : m_expression(expression), m_tokens(tokenize(expression)), m_table(table)
    {}

    std::unique_ptr<TFlatRowFilter::Node> parse()
    {
        auto node = orExpr();
        // Without this test the second half of A = 1 B = 2 would be dropped silently.
        if (peek().kind != Token::End)
            fail(QStringLiteral("\"%1\" follows a complete condition").arg(peek().text));
        return node;
    }

private:
    using Node = TFlatRowFilter::Node;

    [[noreturn]] void fail(const QString& why) const
    {
        throw EDatabaseError(QStringLiteral("Filter expression \"%1\": %2").arg(m_expression, why));
    }
    const Token& peek() const { return m_tokens[m_pos]; }
    bool keyword(const char* word) const
    {
        return peek().kind == Token::Name && peek().text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }

    std::unique_ptr<Node> orExpr()
    {
        auto left = andExpr();
        while (keyword("OR")) {
            ++m_pos;
            auto node = std::make_unique<Node>();
            node->kind = Node::Or;
            node->left = std::move(left);
            node->right = andExpr();
            left = std::move(node);
        }
        return left;
    }
    std::unique_ptr<Node> andExpr()
    {
        auto left = unary();
        while (keyword("AND")) {
            ++m_pos;
            auto node = std::make_unique<Node>();
            node->kind = Node::And;
            node->left = std::move(left);
            node->right = unary();
            left = std::move(node);
        }
        return left;
    }
    std::unique_ptr<Node> unary()
    {
        // NOT and parentheses both come back through here, so this counts the levels around the
        // current token. It is lowered on return, so groups standing side by side do not add up.
        if (++m_nesting > kMaxNesting)
            fail(QStringLiteral("conditions nested more than %1 deep").arg(kMaxNesting));
        auto node = nested();
        --m_nesting;
        return node;
    }
    std::unique_ptr<Node> nested()
    {
        // NOT covers only the next term: NOT A = 1 AND B = 2 is read as (NOT A = 1) AND B = 2.
        if (keyword("NOT")) {
            ++m_pos;
            auto node = std::make_unique<Node>();
            node->kind = Node::Not;
            node->left = unary();
            return node;
        }
        if (peek().kind == Token::Open) {
            ++m_pos;
            auto node = orExpr();
            if (peek().kind != Token::Close)
                fail(QStringLiteral("a parenthesis is not closed"));
            ++m_pos;
            return node;
        }
        return comparison();
    }
    std::unique_ptr<Node> comparison()
    {
        if (peek().kind != Token::Name)
            fail(QStringLiteral("a field name is expected"));
        // Never lowered, unlike the nesting count, so it covers the whole expression.
        if (++m_conditions > kMaxConditions)
            fail(QStringLiteral("more than %1 conditions").arg(kMaxConditions));
        auto node = std::make_unique<Node>();
        node->field = m_table.findField(peek().text);
        if (!node->field)
            fail(QStringLiteral("the file has no field '%1'").arg(peek().text));
        ++m_pos;
        if (peek().kind != Token::Op)
            fail(QStringLiteral("a comparison is expected after '%1'").arg(node->field->fieldName()));
        node->op = peek().text;
        ++m_pos;
        if (peek().kind != Token::Text && peek().kind != Token::Number)
            fail(QStringLiteral("a text or number is expected after '%1'").arg(node->op));
        node->literal = peek().text;
        bool ok = false;
        node->number = node->literal.toDouble(&ok);
        node->numeric = ok;
        ++m_pos;
        return node;
    }

    QString m_expression;
    std::vector<Token> m_tokens;
    size_t m_pos = 0;
    int m_nesting = 0;
    int m_conditions = 0;
    TZFlatTable& m_table;
};

}  // namespace

// And and Or skip the right side once the left one decides. Numbers are compared only when both
// the column and the literal are numeric; otherwise the texts are, so in a text column the value 9
// is greater than 10.
bool TFlatRowFilter::Node::eval() const
{
    switch (kind) {
    case And: return left->eval() && right->eval();
    case Or: return left->eval() || right->eval();
    case Not: return !left->eval();
    case Compare: break;
    }
    int order;
    bool valueNumeric = false;
    double value = 0;
    const bool isNumberField = field->dataType() == db::FieldType::SmallInt
                               || field->dataType() == db::FieldType::Integer
                               || field->dataType() == db::FieldType::Float;
    // An empty number column is no number: it meets no numeric comparison.
    if (numeric && isNumberField && field->isNull())
        return false;
    if (numeric && isNumberField) {
        value = field->asFloat();
        valueNumeric = true;
    }
    if (valueNumeric) {
        order = value < number ? -1 : (value > number ? 1 : 0);
    } else {
        // A null compares as empty text. A number column also gets here when the literal is no
        // number, so AMOUNT = '' finds the rows where it is empty.
        const QString text = field->isNull() ? QString() : field->asString();
        order = text.compare(literal, Qt::CaseInsensitive);
    }
    if (op == QLatin1String("="))
        return order == 0;
    if (op == QLatin1String("<>"))
        return order != 0;
    if (op == QLatin1String("<"))
        return order < 0;
    if (op == QLatin1String(">"))
        return order > 0;
    if (op == QLatin1String("<="))
        return order <= 0;
    // The tokenizer produces six operators and five are handled above, which leaves >=.
    return order >= 0;
}

// The parser is gone after this line; what stays is the tree with its pointers to the table's
// fields.
TFlatRowFilter::TFlatRowFilter(const QString& expression, TZFlatTable& table)
    : m_root(Parser(expression, table).parse())
{}

// Defined here, where Node is complete, because unique_ptr needs the full type to delete it.
TFlatRowFilter::~TFlatRowFilter() = default;

bool TFlatRowFilter::Matches() const
{
    return m_root->eval();
}

}  // namespace zentra

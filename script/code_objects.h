#pragma once
// The code-object tree that scripts build (nodes with a type name, named values and
// children), its queries by type and path, and its export as text lines through an
// output grammar. Nodes and translators are named by handles of the engine's object
// registry; children and selections hold handles, so a freed node is never reached.

#include <QStringList>

#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace zentra {

class ScriptEngine;
class TProcedure;

struct TCodeObject {
    QString typeName;
    QStringList valueNames;
    QStringList values;
    qint64 parent = 0;
    qint32 index = 0;
    std::vector<qint64> children;
    std::vector<qint64> selection;  // entries may be 0 (emptied)
    bool used = false;
    qint32 valueCursor = 0;
    qint32 sourceLine = 0;
    qint32 word1 = 0, word2 = 0;
    QString collected;  // the text the current export step produced for this node
};

struct TOutLine {
    QString text;
    qint32 sourceLine = 0;
    qint32 indent = 0;
};

// An output grammar: rules of elements; an element of kind "block" has a sub-definition.
struct GrammarElement {
    QString kind;  // "command", "block", "get_defined_var", "get_res_word", "get_res_symbol", "parse_definition"
    QString text;
    std::shared_ptr<struct GrammarDefinition> sub;
};
struct GrammarDefinition {
    std::vector<GrammarElement> elements;
};
struct GrammarRule {
    QString name;
    QString context;  // empty for the general rule
    GrammarDefinition definition;
};

struct TTranslator {
    QString inputContext;
    bool inputCase = false;
    std::vector<GrammarRule> rules;
    QString quoteMode;  // "DOUBLE", "BOTH", "SINGLE" or empty
    qint32 maxWidth = 0;
    bool outputCase = false;
    TProcedure* hook = nullptr;
    QStringList log;
    std::vector<TOutLine> lines;
    qint32 indent = 0;
    qint32 pendingDecrements = 0;
    qint32 maxSelection = 0;
    qint32 calls = 0;
    bool cancelled = false;
    qint64 root = 0;

    const GrammarRule* FindRule(const QString& name) const;
};

// The nodes of one engine. Thread-safe through the registry; one export at a time per
// translator.
class CodeObjects {
public:
    explicit CodeObjects(ScriptEngine& engine) : m_engine(engine) {}
    ~CodeObjects();

    qint64 Create(const QString& typeName);
    TCodeObject* Node(qint64 handle) const;
    TCodeObject* Node(const QString& handle) const;
    qint64 RegisterTranslator(TTranslator* translator);
    TTranslator* Translator(const QString& handle) const;

    void AddChild(qint64 parent, qint64 child);
    void AddVariable(qint64 node, const QString& name, const QString& value);
    void Delete(qint64 node);
    void Move(qint64 anchor, qint64 node);
    qint64 CreateCopy(qint64 source, const QString& mode, const QString& name);
    qint64 Child(qint64 node, qint64 i) const;
    int Select(qint64 target, const QString& type, const QString& mode, const QString& path, const QString& value);
    QString Value(qint64 node, const QString& path);
    void Export(TTranslator& translator, qint64 node);

private:
    void selectPlain(TCodeObject& target, qint64 start, const QString& type);
    bool hasTypeBelow(qint64 node, const QString& type) const;
    bool ancestorsMatch(qint64 node, const QStringList& parts, int ownPart) const;
    qint64 ancestorAt(qint64 node, int levels) const;
    void freeTree(qint64 node);

    ScriptEngine& m_engine;
    mutable std::mutex m_lock;
    std::unordered_map<TCodeObject*, std::unique_ptr<TCodeObject>> m_nodes;  // owned
};

}  // namespace zentra

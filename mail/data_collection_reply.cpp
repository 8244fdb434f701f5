/*
 * Turns a mailed HTML form into database updates in two stages. ReadDataCollectReply only parses:
 * it walks the libxml2 tree with the small helpers above it and returns plain strings, so no node
 * outlives the document. ProcessDataCollectReply then decides whether the mail may answer the
 * collection, passes the rows to writeItem, closes the collection and, last of all, asks the
 * process's agent. The steps before the first update only read, so a mail refused there leaves the
 * database as it was.
 */
#include "mail/data_collection_reply.h"

#include "agents/agent.h"
#include "agents/agent_lookup.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "mail/mail_rows.h"
#include "mail/mime_message.h"
#include "platform/base/exception_message.h"
#include "platform/base/log_sink.h"
#include "storage/query/service_queries.h"
#include "storage/schema/schema_model.h"
#include "workflow/expert_answers.h"

#include <QRegularExpression>

#include <libxml/HTMLparser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace zentra {

namespace {

using NodeTest = std::function<bool(xmlNode*)>;

// HTML tag names may come in either case, so the comparison ignores it. A null node is simply no
// match, which lets callers test without a check of their own.
bool isElement(const xmlNode* node, const char* name)
{
    return node && node->type == XML_ELEMENT_NODE && node->name
           && xmlStrcasecmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// A null node gives an empty string; firstText relies on this when a cell holds no text.
QString textOf(const xmlNode* node)
{
    return node && node->content ? QString::fromUtf8(reinterpret_cast<const char*>(node->content)).trimmed()
                                 : QString();
}

// The first node below `node` (itself included) in document order that passes.
xmlNode* findNode(xmlNode* node, const NodeTest& test)
{
    // The walk also covers the siblings after `node`, so callers who want one subtree pass its
    // `children`. A test that returns false for every node turns the search into a full traversal,
    // which ReadDataCollectReply uses to collect rows.
    for (; node; node = node->next) {
        if (test(node))
            return node;
        if (xmlNode* found = findNode(node->children, test))
            return found;
    }
    return nullptr;
}

// Unlike findNode, this leaves the siblings of `node` alone and looks only at the node and its
// descendants.
xmlNode* findBelow(xmlNode* node, const NodeTest& test)
{
    if (test(node))
        return node;
    return node ? findNode(node->children, test) : nullptr;
}

// Whitespace between tags is parsed into text nodes too; they are not counted as text here.
bool isText(const xmlNode* node)
{
    return node->type == XML_TEXT_NODE && !textOf(node).isEmpty();
}

// Takes the first non-blank text at any depth and drops the rest: a cell with "12" in bold
// followed by "pcs" gives "12". A null cell, as from a row that is too short, gives an empty
// string.
QString firstText(xmlNode* cell)
{
    return textOf(cell ? findNode(cell->children, [](xmlNode* n) { return isText(n); }) : nullptr);
}

// The search starts at the parent, so a table passed in yields the table around it, not itself.
xmlNode* enclosingTable(xmlNode* node)
{
    for (node = node ? node->parent : nullptr; node; node = node->parent)
        if (isElement(node, "table"))
            return node;
    return nullptr;
}

// The first table at or below `node` in which a text "ID" stands.
xmlNode* formTableBelow(xmlNode* node)
{
    // The lambda keeps the table in `form`, and findBelow's own result is not needed. Parents are
    // visited before their children, so if table A contains table B and "ID" stands in B, A is the
    // one returned.
    xmlNode* form = nullptr;
    findBelow(node, [&form](xmlNode* n) {
        if (isElement(n, "table")
            && findNode(n->children, [](xmlNode* t) { return isText(t) && textOf(t) == u"ID"; })) {
            form = n;
            return true;
        }
        return false;
    });
    return form;
}

// Deleter for the unique_ptr in ReadDataCollectReply, which frees the tree on each early return.
struct HtmlDocument {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};

// The agent of the collection's process asked with the values; its answer is dropped.
void askProcessAgent(TZThread& session, const QString& agentName, const QStringList& values)
{
    ScriptEngine* engine = AgentEngine();
    if (!engine || agentName.trimmed().isEmpty())
        return;
    // By now the answers are stored and the collection is closed, so a standard exception from the
    // agent is logged and goes no further; the mail still counts as read.
    try {
        TAgent answer(*engine);
        AskServerExpert(session, agentName.trimmed(), values, answer);
    } catch (const std::exception& e) {
        LogTrace(QStringLiteral("The agent %1 was not told of a data-collection reply: %2")
                     .arg(agentName, ExceptionMessage(e)));
    }
}

// Writes one answered item into its target and itself; false when reading has to stop.
bool writeItem(TZThread& session, const QString& collection, const QString& item, const QString& answer, bool& written)
{
    // False ends the reading of the form: the item is unknown, or its target fails the schema
    // check. An item of another collection returns true instead, so only that row is skipped.
    // `written` is set only after both updates have run.
    const QList<ServiceRow> rows = QueryRows(&session,
                                             QStringLiteral("SELECT REC_NAME, REC_ID, FLD_NAME, DONE_FLAG, "
                                                            "OV_DATACOLLECT FROM OV_DATACOLLECT_ITM WHERE "
                                                            "(OV_DATACOLLECT_ITM=:I)"),
                                             {item});
    if (rows.isEmpty())
        return false;
    const ServiceRow& row = rows.front();
    // Another collection's item is not this reply's to answer.
    if (row.value(QStringLiteral("OV_DATACOLLECT")).trimmed() != collection)
        return true;
    const QString value = answer == u"*" ? QString() : answer;
    const QString field = row.value(QStringLiteral("FLD_NAME"));
    // With FLD_NAME "T.PRICE" the column is "PRICE". Without a dot there is no target record, and
    // the answer is kept in the item alone.
    const qsizetype dot = field.indexOf(u'.');
    if (dot >= 0) {
        const QString column = field.mid(dot + 1).trimmed();
        static const QRegularExpression plainName(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
        const TRdb* schema = session.Application ? session.Application->Schema.get() : nullptr;
        const TSTable* table = schema ? schema->FindTable(row.value(QStringLiteral("REC_NAME")).trimmed()) : nullptr;
        // Table and column names cannot be bound as parameters and are put into the statement as
        // text, so they must be plain identifiers first. The column is also looked up in the
        // table's definition when that lists fields.
        if (!table || !plainName.match(column).hasMatch() || !plainName.match(table->name).hasMatch()
            || (table->fldcount > 0 && !table->FindFieldDef(column)))
            return false;
        // A table without a key field in the schema is addressed by a column bearing the table's
        // own name, as OV_DATACOLLECT is in the queries here.
        const QString key = table->keyField ? table->keyField->name : table->name;
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE %1 SET %2 = :V WHERE (%3 = :K)").arg(table->name, column, key),
                         {value, row.value(QStringLiteral("REC_ID")).trimmed()});
    }
    ExecuteStatement(
        &session,
        QStringLiteral("UPDATE OV_DATACOLLECT_ITM SET FLD_VALUE = :V, DONE_FLAG = '1' WHERE (OV_DATACOLLECT_ITM=:I)"),
        {value, item});
    written = true;
    return true;
}

}  // namespace

DataCollectReplyForm ReadDataCollectReply(const QString& html)
{
    DataCollectReplyForm form;
    const QByteArray bytes = html.toUtf8();
    // The encoding is passed explicitly because the bytes were just made UTF-8, whatever charset
    // the HTML itself declares.
    std::unique_ptr<xmlDoc, HtmlDocument> doc(
        htmlReadMemory(bytes.constData(), static_cast<int>(bytes.size()), nullptr, "utf-8",
                       HTML_PARSE_RECOVER | HTML_PARSE_NOERROR | HTML_PARSE_NOWARNING | HTML_PARSE_NONET));
    if (!doc)
        return form;
    xmlNode* root = xmlDocGetRootElement(doc.get());
    xmlNode* marker =
        findBelow(root, [](xmlNode* n) { return isText(n) && textOf(n).startsWith(QLatin1String("KVERSION=")); });
    if (!marker)
        return form;
    // "KVERSION=2/A=5/B=17" splits into three parts, and the third gives collection "17". Fewer
    // parts, an empty second value or a collection "0" leave the form without a collection, which
    // the caller takes as no reply.
    const QStringList items = textOf(marker).split(u'/');
    if (items.size() < 3)
        return form;
    const auto valueOf = [](const QString& item) { return item.section(u'=', 1).trimmed(); };
    const QString collection = valueOf(items[2]);
    if (valueOf(items[1]).isEmpty() || collection.isEmpty() || collection == u"0")
        return form;
    // Set before the form table is looked for: a marker without a table gives a collection with no
    // rows, and ProcessDataCollectReply still closes that collection.
    form.collection = collection;

    xmlNode* markerTable = enclosingTable(marker);
    xmlNode* table = nullptr;
    // Only siblings after the marker's table are searched, each to any depth. A marker outside a
    // table therefore finds no form.
    for (xmlNode* sibling = markerTable ? markerTable->next : nullptr; sibling && !table; sibling = sibling->next)
        table = formTableBelow(sibling);
    if (!table)
        return form;
    // The rows of the form table itself, not of tables inside its cells.
    QList<xmlNode*> rows;
    // The lambda returns false for each node so that the walk does not stop early. Comparing the
    // enclosing table keeps rows inside a tbody and leaves out those of nested tables.
    findNode(table->children, [&rows, table](xmlNode* n) {
        if (isElement(n, "tr") && enclosingTable(n) == table)
            rows << n;
        return false;
    });
    for (qsizetype i = 1; i < rows.size(); ++i) {
        QList<xmlNode*> cells;
        for (xmlNode* cell = rows[i]->children; cell; cell = cell->next)
            if (isElement(cell, "td") || isElement(cell, "th"))
                cells << cell;
        // Cell 0 is the item id and cell 2 the answer. With fewer than three cells the answer is
        // empty, and writeItem stores an empty value as it does for "*".
        const QString item = firstText(cells.value(0));
        if (item.isEmpty())
            continue;
        form.rows.append({item, firstText(cells.value(2))});
    }
    return form;
}

bool ProcessDataCollectReply(const MimeMessage& message, const QString& contactTie, TZThread& session)
{
    if (message.To().size() > 1 || !message.Cc().isEmpty())
        return false;
    const DataCollectReplyForm form = ReadDataCollectReply(message.HtmlBody());
    if (form.collection.isEmpty())
        return false;
    const ServiceRow collection =
        QueryRows(&session,
                  QStringLiteral("SELECT OV_MAILADDRESS, DONE_FLAG, OV_PROCESS FROM OV_DATACOLLECT WHERE "
                                 "(OV_DATACOLLECT=:C)"),
                  {form.collection})
            .value(0);
    // A collection already marked done takes no second reply, so later mails cannot overwrite its
    // answers.
    if (collection.isEmpty() || collection.value(QStringLiteral("DONE_FLAG")).trimmed() == u"1")
        return false;
    // The reply of the addressee to a mail the office sent him: a From: header anybody can
    // write, the Message-ID of that mail (In-Reply-To, References) only who received it.
    const QString addressee = collection.value(QStringLiteral("OV_MAILADDRESS")).trimmed();
    if (!IsMailKey(addressee)
        || QueryValue(&session, QStringLiteral("SELECT OV_MAILADDRESS FROM OV_MAILADDRESS WHERE (MADDRESS=:A)"),
                      {message.From().address})
                   .trimmed()
               != addressee)
        return false;
    const QStringList answered =
        AnsweredMessageIds(message.Header(QStringLiteral("In-Reply-To")), message.Header(QStringLiteral("References")));
    // none_of is true for an empty list, so a mail naming no earlier message is refused as well.
    if (std::none_of(answered.begin(), answered.end(),
                     [&](const QString& id) { return SentMailToAddress(session, id, addressee); })) {
        LogTrace(QStringLiteral("The reply %1 to collection %2 answers no mail sent to its addressee")
                     .arg(message.Header(QStringLiteral("Message-ID")), form.collection));
        return false;
    }

    bool written = false;
    QStringList menuEntries;
    for (const auto& [item, answer] : form.rows) {
        // "M3" answered "1" is remembered for the agent; with another answer it is passed over. An
        // id with an "M" further in is ignored.
        if (item.startsWith(u'M')) {
            if (answer == u"1")
                menuEntries << item;
        } else if (!item.contains(u'M') && !writeItem(session, form.collection, item, answer, written)) {
            // Ends the loop for menu entries further down too. Rows written before it stay, and
            // the collection is still closed below.
            break;
        }
    }
    // Closed before the agent is asked, so an agent that looks at the collection finds it done.
    ExecuteStatement(&session,
                     QStringLiteral("UPDATE OV_DATACOLLECT SET OV_DOC_REL = :R, DONE_FLAG = '1' WHERE "
                                    "(OV_DATACOLLECT=:C)"),
                     {contactTie, form.collection});
    if (IsMailKey(contactTie))
        ExecuteStatement(&session,
                         QStringLiteral("UPDATE OV_DOC_REL SET IS_DATACOLLECTMAIL = '1' WHERE (OV_DOC_REL=:R)"),
                         {contactTie});

    if (!written && menuEntries.isEmpty())
        return true;
    const QString process = collection.value(QStringLiteral("OV_PROCESS")).trimmed();
    // Without a valid process key both campaign and agent stay empty, and askProcessAgent returns
    // at once for an empty name.
    const QString campaign =
        IsMailKey(process) ? QueryValue(
            &session, QStringLiteral("SELECT OV_MAILCAMP FROM OV_MAILCAMP WHERE (OV_PROCESS=:P)"), {process})
                           : QString();
    const QString agent =
        IsMailKey(process)
            ? QueryValue(&session, QStringLiteral("SELECT AGENT_NAME FROM OV_PROCESS WHERE (OV_PROCESS=:P)"), {process})
            : QString();
    if (written && IsMailKey(campaign))
        askProcessAgent(
            session, agent,
            {QStringLiteral("DATA_SUBMITED"), campaign, form.collection, message.From().address, message.Subject()});
    // Unlike the submission notice above, a menu entry is passed on even when no campaign was
    // found; the second value is then empty.
    for (const QString& entry : menuEntries)
        askProcessAgent(session, agent, {entry, campaign});
    return true;
}

}  // namespace zentra

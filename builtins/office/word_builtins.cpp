/*
 * Registers the Word commands, which work on documents held in memory by the shared Word server.
 * Most commands connect the server on demand and quietly do nothing when that fails, then pick a
 * document by name or take the active one. Variable commands walk the variables of the calling
 * procedure and write their values into marks, document variables, pictures or form fields. Errors
 * of the office layer are turned into script errors on the way out where a call is wrapped for it,
 * so that scripts meet one kind of exception. Changes stay in memory until a command saves or
 * shows the document.
 */
#include "builtins/office/word_builtins.h"

#include "builtins/appl_script_host.h"
#include "builtins/office/office_arguments.h"
#include "builtins/office/office_servers.h"
#include "office/document_names.h"
#include "office/office_error.h"
#include "script/builtin_signature_up_to.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/script_error.h"

#include <QFileInfo>

namespace zentra {

namespace {

// Runs the work and returns its result, void included. Only office errors are translated; a script
// error raised inside, for example by a missing resources folder, passes through unchanged.
template <typename Work>
auto ForScript(Work work) -> decltype(work())
{
    try {
        return work();
    } catch (const office::EOfficeError& error) {
        throw EScriptError(error.message());
    }
}

// The variables the built-ins take: the calling procedure's, or its owner's when it
// shares the owner's scope.
TProcedure* VariableScope(TProcedure* procedure)
{
    if (!procedure)
        throw EScriptError(QStringLiteral("The Word built-ins need a calling procedure"));
    return procedure->SharedScope() ? procedure->owner() : procedure;
}

// Each variable's marks and values in declaration order: "__NAME" for a single value;
// "__NAME[n]" for value n (from 1) of an array, whose value 0 is never written.
template <typename Visit>
void ForEachMark(TProcedure* procedure, Visit visit)
{
    for (const auto& var : VariableScope(procedure)->vars()) {
        const QString mark = QStringLiteral("__") + var->Name;
        // A variable without values is visited once with an empty text. The last argument is 0 for
        // a single value, which is how a visitor tells it from an array: values x, p, q of A give
        // "__A[1]" with p and "__A[2]" with q, and x is skipped.
        if (var->Values.size() <= 1) {
            visit(*var, mark, var->Values.value(0), 0);
            continue;
        }
        for (qsizetype n = 1; n < var->Values.size(); ++n)
            visit(*var, mark + QStringLiteral("[%1]").arg(n), var->Values.at(n), int(n));
    }
}

// Collects the variable names given after the document name. Argument 0 is the document, so the
// names are 1 to 15, the same limit the commands are registered with; empty places between them
// are skipped.
QStringList Listed(const CommandCall& call)
{
    QStringList names;
    for (int i = 1; i <= 15; ++i) {
        if (!call.args.at(i).isEmpty())
            names << call.args.at(i);
    }
    return names;
}

// Takes the server as it stands and raises when it is not connected, unlike the commands that
// connect on demand.
TWordServer& ConnectedWord(ScriptEngine& engine)
{
    TWordServer* word = WordServer(engine, false);
    if (!word || !word->Connected())
        throw EScriptError(QStringLiteral("The Word server is not connected"));
    return *word;
}

// Opens a document of the resources folder; a file that cannot be opened gives a new
// empty document, as Word's open falls back, except a legacy binary file, which is
// refused by name.
void OpenDocument(CommandCall& call, TWordServer& word)
{
    const QString path = office::ExistingDocument(
        ForScript([&] { return office::ConfinedPath(ResourcesOf(call.engine, call.session), call.args.at(0)); }));
    // Stands outside the try below on purpose: inside it, the refusal would be caught and answered
    // with an empty document instead of reaching the script.
    ForScript([&] { office::RefuseLegacyBinary(path); });
    try {
        word.Add(office::DocxDocument::Open(path), path);
    } catch (const office::EOfficeError& error) {
        // The script is not told of the failure; the reason goes to the log alone. The new
        // document has an empty path and becomes the active one, just as an opened file would.
        call.engine.host().LogException(error.message());
        word.Add(office::DocxDocument::CreateEmpty(word.NewName()), QString());
    }
}

// A picture or target named by a script: a full path as it is, else a name inside the
// resources folder.
QString ScriptFilePath(CommandCall& call, const QString& name)
{
    if (office::IsPlainFullPath(name))
        return name;
    return ForScript([&] { return office::ConfinedPath(ResourcesOf(call.engine, call.session), name); });
}

// The commands that open, save, merge, show and close. A null server means that connecting failed,
// and each of them then ends without an error of its own.
void RegisterDocumentBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    c.add(QStringLiteral("OpenWordDoc"), Takes(Text), [](CommandCall& call) {
        if (TWordServer* word = WordServer(call.engine, true))
            OpenDocument(call, *word);
    });
    c.add(QStringLiteral("OpenShowWordDoc"), Takes(Text).Optional({Text}), [](CommandCall& call) {
        if (TWordServer* word = WordServer(call.engine, true)) {
            OpenDocument(call, *word);
            // Opening has just added a document at the end of the list, so the active one is the
            // file asked for or the empty one that took its place.
            ShowDocument(call.engine, call.session, word->Active());
        }
    });
    c.add(QStringLiteral("CreateWordDoc"), Takes(), [](CommandCall& call) {
        if (TWordServer* word = WordServer(call.engine, true))
            word->Add(office::DocxDocument::CreateEmpty(word->NewName()), QString());
    });
    c.add(QStringLiteral("CloseWordDoc"), Takes().Optional({Text}), [](CommandCall& call) {
        if (TWordServer* word = WordServer(call.engine, true))
            Reported(call.engine, "ERROR_IN_WORD_FILE_CLOSING", [&] { word->Close(call.args.at(0)); });
    });
    c.add(QStringLiteral("SaveAsWordDoc"), Takes(Text, Text), [](CommandCall& call) {
        TWordServer* word = WordServer(call.engine, true);
        if (!word)
            return;
        Reported(call.engine, "ERROR_IN_SAVE_WORD_FILE", [&] {
            TWordServer::OpenDocument& open = word->Document(call.args.at(0));
            // The document has to be open already, while the target is a full path or a name in
            // the resources folder. The new path is recorded after the save, so a failed save
            // leaves the old one in place.
            const QString path = office::CurrentFormatName(ScriptFilePath(call, call.args.at(1)));
            open.doc.Save(path);
            open.path = path;
        });
    });
    c.add(QStringLiteral("AppendWordSubDoc"), Takes(Text, Text), [](CommandCall& call) {
        TWordServer* word = WordServer(call.engine, true);
        if (!word)
            return;
        Reported(call.engine, "ERROR_IN_WORD_MERGING", [&] {
            TWordServer::OpenDocument& open = word->Document(call.args.at(0));
            // The document to append is read from its file, not from the open documents, so
            // unsaved changes to an open copy are not included. Its name goes through the
            // resources folder check even when it is a full path.
            const QString path =
                office::ExistingDocument(office::ConfinedPath(ResourcesOf(call.engine, call.session), call.args.at(1)));
            office::RefuseLegacyBinary(path);
            open.doc.AppendDocument(office::DocxDocument::Open(path));
        });
    });
    c.add(QStringLiteral("ShowWord"), Takes(), [](CommandCall& call) {
        TWordServer* word = WordServer(call.engine, true);
        // With no document open the command does nothing; asking for the active one would raise.
        if (word && !word->Documents.empty())
            ShowDocument(call.engine, call.session, word->Active());
    });
    c.add(QStringLiteral("DisconnectWord"), Takes(), [](CommandCall& call) {
        // Goes to the host's servers directly, since asking for the server in the usual way would
        // connect it only to drop it again.
        if (TApplScriptHost* host = ApplScriptHost(call.engine))
            DisconnectWord(host->Office());
    });
}

// The commands that carry values from script variables into documents, and two helpers for the
// variables and for table cells.
void RegisterVariableBuiltins(ScriptEngine& engine)
{
    using namespace builtin_kinds;
    auto& c = engine.commands();
    // Each repetition replaces the next occurrence of every mark.
    c.add(QStringLiteral("SendVarsToWordDoc"), Takes(Text).Optional({Whole}), [](CommandCall& call) {
        TWordServer* word = WordServer(call.engine, true);
        if (!word)
            return;
        office::DocxDocument& doc = word->Document(call.args.at(0)).doc;
        // Three occurrences of each mark are replaced when no number is given; a negative number
        // counts as 0.
        const int repetitions = WholeOr(call.args.at(1), 3);
        ForEachMark(call.procedure, [&](const TVar&, const QString& mark, const QString& value, int) {
            doc.ReplaceMark(mark, value, std::max(repetitions, 0));
        });
    });
    c.add(QStringLiteral("SendVarsToWordDocList"), UpTo(Takes(Text), Text, 15), [](CommandCall& call) {
        TWordServer* word = WordServer(call.engine, true);
        if (!word)
            return;
        office::DocxDocument& doc = word->Document(call.args.at(0)).doc;
        const QStringList listed = Listed(call);
        ForEachMark(call.procedure, [&](const TVar& var, const QString& mark, const QString& value, int) {
            // Names have to match in letter case here, unlike the form fields further down.
            if (listed.contains(var.Name, Qt::CaseSensitive))
                doc.ReplaceMark(mark, value);
        });
    });
    // Array value n is stored as NAME[n + 1].
    c.add(QStringLiteral("SendVarsToWordDoc1"), Takes(Text), [](CommandCall& call) {
        TWordServer* word = WordServer(call.engine, true);
        if (!word)
            return;
        office::DocxDocument& doc = word->Document(call.args.at(0)).doc;
        ForEachMark(call.procedure, [&](const TVar& var, const QString&, const QString& value, int n) {
            // The index is one higher than in the marks: a single value of A is stored as A, while
            // value 1 of an array is stored as A[2].
            doc.AddVariable(n == 0 ? var.Name : QStringLiteral("%1[%2]").arg(var.Name).arg(n + 1), value);
        });
        // Done once after the loop, when every variable has its new value, so that the fields show
        // the new ones.
        doc.UpdateVariableFields();
    });
    c.add(QStringLiteral("SetPictureFields"), UpTo(Takes(Text), Text, 15), [](CommandCall& call) {
        TWordServer* word = WordServer(call.engine, true);
        if (!word)
            return;
        office::DocxDocument& doc = word->Active().doc;
        const QStringList listed = Listed(call);
        ForEachMark(call.procedure, [&](const TVar& var, const QString& mark, const QString& value, int) {
            // A blank value leaves its mark in the text, since there is no picture file to place.
            if (listed.contains(var.Name, Qt::CaseSensitive) && !value.trimmed().isEmpty())
                ForScript([&] { doc.PlacePicture(mark, ScriptFilePath(call, value)); });
        });
    });
    // The form is filled in its own document, saved in place.
    c.add(QStringLiteral("SendVarsToWordDocForm"), Takes(Text), [](CommandCall& call) {
        // Works on the file itself and not through the Word server, so a copy of this document
        // that is already open there does not change.
        const QString path = ScriptFilePath(call, call.args.at(0));
        TProcedure* scope = VariableScope(call.procedure);
        ForScript([&] {
            office::RefuseLegacyBinary(path);
            office::DocxDocument doc = office::DocxDocument::Open(path);
            // The first variable whose name matches in any letter case supplies its value 0; no
            // value is returned for a field without such a variable.
            doc.FillFormFields([&](const QString& name) -> std::optional<QString> {
                for (const auto& var : scope->vars()) {
                    if (var->Name.compare(name, Qt::CaseInsensitive) == 0)
                        return var->Values.value(0);
                }
                return std::nullopt;
            });
            doc.Save(path);
        });
    });
    c.add(QStringLiteral("FixVarsForWord"), Takes(), [](CommandCall& call) {
        for (const auto& var : VariableScope(call.procedure)->vars()) {
            // Covers value 0 of arrays too, and changes the procedure's own variables, so later
            // commands see the space as well. A variable that holds no values at all stays as it
            // is.
            for (qsizetype i = 0; i < var->Values.size(); ++i) {
                if (var->Values.at(i).isEmpty())
                    var->Values.set(i, QStringLiteral(" "));
            }
        }
    });
    // Uses the Word server as it is: an earlier Word built-in must have connected it.
    c.add(QStringLiteral("SetWrdCell"), Takes(Whole).Optional({Whole, Whole, Text}), [](CommandCall& call) {
        TWordServer& word = ConnectedWord(call.engine);
        const int table = WholeStrict(call.args.at(0));
        ForScript([&] {
            // Only the table number is required. The two cell positions default to 1, so a call
            // with just table 2 addresses cell 1, 1 of that table.
            word.Active().doc.AppendToTableCell(table, WholeOr(call.args.at(1), 1), WholeOr(call.args.at(2), 1),
                                                call.args.at(3));
        });
    });
}

}  // namespace

void RegisterWordBuiltins(ScriptEngine& engine)
{
    RegisterDocumentBuiltins(engine);
    RegisterVariableBuiltins(engine);
}

}  // namespace zentra

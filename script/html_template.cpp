/*
 * Builds a page from a template in one pass over its lines: code blocks are compiled and run, and
 * the $ tokens of other lines are replaced by their values. The code blocks share one procedure,
 * made at the first of them, and later $ tokens are evaluated against it. That procedure gets the
 * page's own list as its output, the one plain lines are appended to. The finished page goes to
 * the caller's list or, without one, to a file.
 */
#include "script/html_template.h"

#include "platform/base/codepage.h"
#include "platform/base/exception.h"
#include "platform/base/path_resolver.h"
#include "script/engine.h"
#include "script/procedure.h"
#include "script/rule_text.h"
#include "script/script_error.h"
#include "script/script_file.h"

#include <QFileInfo>
#include <QSaveFile>

#include <memory>

namespace zentra {

namespace {

// A name with a separator, or a dot entry, would lead to another folder: "page.html" passes,
// "sub/page.html" does not.
bool isPlainName(const QString& name)
{
    return !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != u"." && name != u"..";
}

QStringList readTemplate(ScriptEngine& engine, const QString& name, TZThread* session)
{
    if (!isPlainName(name))
        throw EInOutError(QStringLiteral("Template name %1 is not a plain file name").arg(name));
    const QString resources = engine.host().ResourcesFolder(session);
    const QString server = engine.host().ServerAddress();
    QStringList candidates;
    // An unusable server address only drops this candidate, while an unusable template name
    // raises.
    if (!server.isEmpty() && isPlainName(server))
        candidates << JoinPath(JoinPath(resources, server), name);
    // The order decides which file wins: the server's folder, then the resources folder, then its
    // HTML folder.
    candidates << JoinPath(resources, name) << JoinPath(JoinPath(resources, QStringLiteral("HTML")), name);
    for (const QString& candidate : candidates) {
        const QString path = ResolvePath(candidate);
        if (QFileInfo(path).isFile())
            return ReadScriptFile(path);
    }
    throw EInOutError(QStringLiteral("Cannot open file \"%1\". No such file or directory").arg(candidates.last()));
}

}  // namespace

void ProcessHtmlTemplate(ScriptEngine& engine, TProcedure* caller, const QString& templateName,
                         const QStringList& parameters, TZThread* session, QStringList* output, ControlRef control)
{
    RunHtmlTemplate(engine, caller, templateName, readTemplate(engine, templateName, session), parameters, session,
                    output, control);
}

void RunHtmlTemplate(ScriptEngine& engine, TProcedure* caller, const QString& templateName, const QStringList& lines,
                     const QStringList& parameters, TZThread* session, QStringList* output, ControlRef control)
{
    QStringList page;
    // Declared after page so that it is destroyed first: it is given page's address.
    std::unique_ptr<TProcedure> procedure;
    const bool traceLines = engine.host().AppParam(QStringLiteral("OV_DBG_WRITEHTMLLINE")) == u"TRUE";
    for (int i = 0; i < lines.size(); ++i) {
        const QString& line = lines[i];
        if (traceLines)
            engine.host().WriteTrace(line);
        if (!line.contains(QLatin1String("<?zcode"))) {
            QString out = line;
            const QStringList tokens = SplitTokens(engine, line);
            for (int t = 0; t < tokens.size(); ++t) {
                const QString& token = tokens[t];
                if (!token.startsWith(u'$'))
                    continue;
                QString value;
                int typeCode = 6;
                // "$total" is evaluated as "=total"; before the first code block the procedure
                // passed here is null.
                engine.EvaluateExpression(procedure.get(), u'=' + token.mid(1), false, value, session, control,
                                          typeCode);
                // When the next token names a variable of the procedure, that variable's element 0
                // takes the place of the evaluated value.
                if (procedure && t + 1 < tokens.size()) {
                    QString v;
                    int tc = 0;
                    if (procedure->GetVar(tokens[t + 1], v, tc, 0))
                        value = v;
                }
                out.replace(token, value);
            }
            page.append(out);
            continue;
        }
        QStringList block;
        if (!line.mid(line.indexOf(QLatin1String("<?zcode"))).contains(QLatin1String("?>"))) {
            for (;;) {
                // This moves the outer loop's own index, so the page goes on after the closing
                // line. A block never closed in a template of 5 lines raises with index 5.
                ++i;
                if (i >= lines.size())
                    throw ERangeError(QStringLiteral("List index out of bounds (%1)").arg(i));
                const QString& codeLine = lines[i];
                if (codeLine.contains(QLatin1String("?>"))) {
                    if (codeLine != u"?>")
                        block.append(codeLine);
                    break;
                }
                block.append(codeLine);
            }
        }
        if (!procedure) {
            procedure = std::make_unique<TProcedure>(engine);
            procedure->SetName(templateName);
            procedure->SetOutput(&page, caller ? caller->outputMemo() : nullptr);
            procedure->SetControl(control);
        }
        procedure->SetSource(block);
        procedure->Compile(session);
        // Set anew for every block, between compiling and running; the first parameter is element
        // 1, not 0.
        for (int p = 0; p < parameters.size(); ++p)
            procedure->SetVar(QStringLiteral("__params"), parameters[p], 1, p + 1);
        procedure->ExecLine(session);
    }
    // The caller's list is assigned only here, so an exception in a block leaves it untouched.
    if (output) {
        *output = page;
        return;
    }
    const QString path = ResolvePath(
        JoinPath(JoinPath(engine.host().ResourcesFolder(session), QStringLiteral("HTML")), u'_' + templateName));
    // The text goes to a temporary file that replaces the old page at commit. A failed write also
    // makes commit fail, so checking commit covers both.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw EFCreateError(path, file.errorString());
    file.write(cp1253::encode(page.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")));
    if (!file.commit())
        throw EFCreateError(path, file.errorString());
}

}  // namespace zentra

// Copy-data texts arrive from any program of the user through the local socket: the
// input is one text, acted on by the application object with the real script engine
// running its script lines and OpenFormTop recording its calls. Whatever the text, each
// script line is exactly one OpenFormTop call with the arguments the command chose (the
// text never adds an argument or a call), and each query keeps its one literal.

#include "application/appl.h"
#include "core/context/zserver.h"
#include "core/context/zthread.h"
#include "script/engine.h"
#include "shell/copy_data.h"

#include <cstddef>
#include <cstdint>

namespace {

using namespace zentra;

// The text with each literal between `quote`s (the quote doubled inside) reduced to two quotes.
QString shape(const QString& text, QChar quote)
{
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != quote) {
            out += text[i];
            continue;
        }
        for (++i; i < text.size(); ++i) {
            if (text[i] != quote)
                continue;
            if (i + 1 < text.size() && text[i + 1] == quote) {
                ++i;
                continue;
            }
            break;
        }
        out += QString(2, quote);
    }
    return out;
}

struct Recorder {
    TDAppl appl;
    ScriptEngine engine;
    int calls = 0;
    int argumentsOfLastCall = 0;

    Recorder()
    {
        TZServer* application = appl.AddServer(QStringLiteral("demo"));
        application->ServerContext = std::make_unique<TZThread>();
        TZThread* context = application->ServerContext.get();
        context->Application = application;
        application->ResourceFolder = QStringLiteral("C:\\Apps\\DEMO\\RESOURCES");
        appl.MainContext = context;
        engine.commands().add(QStringLiteral("OpenFormTop"), [this](CommandCall& c) {
            ++calls;
            argumentsOfLastCall = c.count;
        });
        appl.Services.RunScript = [this](const QString& line, TZThread& ctx, TDForm*) {
            const QString form = shape(line, u'"');
            const bool append = form == u"call OpenFormTop(\"\",\"\",\"\",1,\"\",\"\",\"\",\"\",\"\",\"\")";
            const bool edit = form == u"call OpenFormTop(\"\",\"\",\"\",1,\"\")";
            if (!append && !edit)
                __builtin_trap();
            const int before = calls;
            engine.RunCommandText(line, nullptr, &ctx);
            if (calls != before + 1 || argumentsOfLastCall != (append ? 10 : 5))
                __builtin_trap();
        };
        appl.Services.SelectRows = [](TZThread&, const QStringList& sql) {
            if (sql.size() != 1 || shape(sql[0], u'\'') != u"SELECT OV_DOC FROM OV_DOC WHERE(STORED_FILE_NAME='')")
                __builtin_trap();
            // A stored key as odd as the file name asked for.
            const qsizetype at = sql[0].indexOf(u'\'');
            return QList<ResultRow>{ResultRow{{QStringLiteral("OV_DOC"), sql[0].mid(at + 1, 12)}}};
        };
        appl.Services.ShowUserMessage = [](const QString&, const QString&) {};
        appl.Services.DocView = [](TZThread&, const QString&) {};
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Recorder* recorder = new Recorder;
    HandleCopyData(recorder->appl, QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    return 0;
}
